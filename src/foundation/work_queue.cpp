// Work queue of the worker pools: cutting a range into items, handing them out, and the
// element seeds.
#include "foundation/work_queue.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <boost/system/system_error.hpp>

#include "foundation/my_rnd.h"
#include "foundation/run_stop.h"

namespace {
// The item the calling worker holds: set by GetWork, cleared by IsFinished.
thread_local long tHeldItem = -1;
}  // namespace

boost::thread::attributes WorkerAttributes() {
  boost::thread::attributes attrs;
  attrs.set_stack_size(kWorkerStackBytes);
  return attrs;
}

CThreadStartFailed::CThreadStartFailed(int threads, const char* reason) : threads_(threads) {
  std::snprintf(reason_, sizeof reason_, "%s", reason);
}

void ThrowThreadStartFailed(int threads, const std::exception& cause) {
  std::string reason = cause.what();
  if (const auto* sys = dynamic_cast<const boost::system::system_error*>(&cause))
    reason = sys->code().message();
  else if (dynamic_cast<const std::bad_alloc*>(&cause))
    reason = "not enough memory";
  throw CThreadStartFailed(threads, reason.c_str());
}

int ResolveThreadCount(int requested, unsigned hardware) {
  int n = requested;
  if (n <= 0) {
    int h = static_cast<int>(hardware);
    if (h < 2) {
      n = 1;
    } else {
      int spare = h / 5;  // floor(0.2 h)
      n = spare == 0 ? h - 1 : h - spare;
    }
  }
  return std::min(n, 256);
}

int ResolveThreadCount(int requested) {
  return ResolveThreadCount(requested, boost::thread::hardware_concurrency());
}

unsigned long ChunkSize(unsigned long first, unsigned long last, int threads,
                        unsigned long chunk) {
  unsigned long lo = std::min(chunk, 8UL);
  if (chunk > lo) {
    // Elements per thread, in 32-bit signed arithmetic as the sizes of all callers allow.
    int q = static_cast<int>(last - first) / std::max(threads, 1);
    while (static_cast<long>(q) < static_cast<long>(chunk)) {
      chunk /= 2;
      if (chunk <= lo) break;
    }
  }
  return std::max(chunk, lo);
}

CThread_WQ::CThread_WQ(unsigned long first, unsigned long last, int nThreads, unsigned long chunk,
                       unsigned long, char)
    : NoThreads(0), cursor_(0), nextId_(0), lastPass_(false), threadCount_(0), finished_(0),
      first_(first), last_(last), chunk_(chunk) {
  nThreads = ResolveThreadCount(nThreads);
  Initialize(first, last, nThreads, ChunkSize(first, last, nThreads, chunk));
}

CThread_WQ::~CThread_WQ() { EndPool(); }

void CThread_WQ::Initialize(unsigned long first, unsigned long last, int nThreads,
                            unsigned long chunk, char) {
  Terminate();
  {
    boost::lock_guard<boost::mutex> guard(lock_);
    lastPass_ = false;
    finished_ = 0;
    CutItems(first, last, chunk);
    threadCount_ = ResolveThreadCount(nThreads);
    if (static_cast<unsigned long>(threadCount_) > items_.size())
      threadCount_ = static_cast<int>(items_.size());
  }
  Seeds.Clear();
  NoThreads = threadCount_;
  Threads.clear();
  Threads.resize(NoThreads);
}

void CThread_WQ::CutItems(unsigned long first, unsigned long last, unsigned long chunk) {
  if (chunk == 0) chunk = 1;
  items_.clear();
  nextId_ = 0;
  first_ = first;
  last_ = last;
  chunk_ = chunk;
  for (unsigned long s = first; s < last; s += chunk)
    items_.push_back(SWork{s, std::min(last, s + chunk), nextId_++});
  cursor_ = items_.size();
}

void CThread_WQ::Recut(unsigned long first, unsigned long last, unsigned long chunk) {
  boost::lock_guard<boost::mutex> guard(lock_);
  CutItems(first, last, chunk);
  if (static_cast<unsigned long>(threadCount_) > items_.size())
    threadCount_ = static_cast<int>(items_.size());
}

void CThread_WQ::DrawSeeds(CMyRnd& rnd) {
  Seeds.Reset(first_, last_ > first_ ? last_ - first_ : 0);
  uint32_t* s = Seeds.data();
  for (unsigned long k = 0; k < Seeds.size(); ++k) s[k] = rnd.RandUInt32();
}

bool CThread_WQ::GetWork(SWork& item) {
  boost::unique_lock<boost::mutex> guard(lock_);
  while (!error_ && cursor_ >= items_.size()) {
    if (lastPass_) return false;
    work_.wait(guard);
  }
  if (error_) return false;
  item = items_[cursor_++];
  tHeldItem = item.Id;
  return true;
}

long CThread_WQ::FailureRank(int worker) {
  return tHeldItem >= 0 ? tHeldItem : kOutsideItems + worker;
}

void CThread_WQ::Fail(std::exception_ptr e, long rank) {
  boost::lock_guard<boost::mutex> guard(lock_);
  if (!error_ || rank < errorRank_) {
    error_ = e;
    errorRank_ = rank;
  }
  work_.notify_all();
  done_.notify_all();
}

void CThread_WQ::IsFinished() {
  tHeldItem = -1;
  boost::lock_guard<boost::mutex> guard(lock_);
  if (++finished_ == items_.size()) done_.notify_one();
}

void CThread_WQ::WakeupAllThreads(bool last) {
  boost::unique_lock<boost::mutex> guard(lock_);
  lastPass_ = last;
  finished_ = 0;
  cursor_ = 0;
  work_.notify_all();
  EndPass(guard);
}

void CThread_WQ::RunPass(const std::function<void(const SWork&)>& body) {
  boost::unique_lock<boost::mutex> guard(lock_);
  lastPass_ = false;
  finished_ = 0;
  cursor_ = 0;
  work_.notify_all();
  while (!error_ && cursor_ < items_.size()) {
    const SWork item = items_[cursor_++];
    guard.unlock();
    try {
      body(item);
    } catch (...) {
      Fail(std::current_exception(), item.Id);
    }
    guard.lock();
    ++finished_;
  }
  EndPass(guard);
}

void CThread_WQ::EndPass(boost::unique_lock<boost::mutex>& guard) {
  while (finished_ < items_.size() && !error_) done_.wait(guard);
  finished_ = 0;
  if (!error_) return;
  guard.unlock();
  Terminate();
}

void CThread_WQ::Terminate() {
  EndPool();
  std::exception_ptr e;
  {
    boost::lock_guard<boost::mutex> guard(lock_);
    e.swap(error_);
  }
  if (e) std::rethrow_exception(e);
}

void CThread_WQ::EndPool() {
  bool any = false;
  for (auto& t : Threads) any = any || t.joinable();
  if (any) {
    {
      boost::lock_guard<boost::mutex> guard(lock_);
      if (!lastPass_) {
        lastPass_ = true;
        work_.notify_all();
      }
    }
    for (auto& t : Threads)
      if (t.joinable()) t.join();
  }
  Threads.clear();
  Seeds.Clear();
  boost::lock_guard<boost::mutex> guard(lock_);
  items_.clear();
  cursor_ = 0;
  nextId_ = 0;
}
