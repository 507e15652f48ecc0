// Work queue of the worker pools: cutting a range into items, handing them out, and the
// element seeds.
#include "system/work_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <boost/system/system_error.hpp>

#include "foundation/my_rnd.h"
#include "foundation/run_stop.h"
#include "system/job_limits.h"
#include "system/machine_load.h"

namespace {
// The item the calling worker holds: set by GetWork, cleared by FinishItem.
thread_local long tHeldItem = -1;

// Fields of the ticket and armed words below the pass number.
constexpr uint64_t kIndexMask = 0xffffffffULL;
constexpr uint64_t kLastPass = uint64_t{1} << 31;
constexpr uint64_t kCountMask = kLastPass - 1;

uint32_t PassOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

// How long a thread waiting for a pass, or for its end, spins before it sleeps: passes of a
// kept pool follow each other within microseconds, while a wake-up through the kernel costs
// tens of microseconds on every thread.
constexpr auto kSpinBound = std::chrono::microseconds(150);
constexpr int64_t kSpinBoundNs = std::chrono::nanoseconds(kSpinBound).count();
// Waits longer than this count as this long in the averages of waits below: one long wait
// stops the spinning at once, and a few short ones bring it back.
constexpr int64_t kLongWaitNs = 4 * kSpinBoundNs;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Moves a running average of waits an eighth of the way to the wait `ns`.
void Average(int64_t& average, int64_t ns) { average += (std::min(ns, kLongWaitNs) - average) / 8; }

void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until ready() holds, for kSpinBound at most (the clock is read every 32 rounds);
// false when the time ran out.
template <class Ready>
bool SpinUntil(Ready ready) {
  const auto start = std::chrono::steady_clock::now();
  for (unsigned round = 1;; ++round) {
    if (ready()) return true;
    CpuPause();
    if (round % 32 == 0 && std::chrono::steady_clock::now() - start > kSpinBound) return false;
  }
}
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
  return ResolveThreadCount(requested, requested > 0 ? 0 : JobCpuCount());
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
    : NoThreads(0), first_(first), last_(last), chunk_(chunk) {
  nThreads = ResolveThreadCount(nThreads);
  Initialize(first, last, nThreads, ChunkSize(first, last, nThreads, chunk));
}

CThread_WQ::~CThread_WQ() { EndPool(); }

void CThread_WQ::Initialize(unsigned long first, unsigned long last, int nThreads,
                            unsigned long chunk, char) {
  Terminate();
  CutItems(first, last, chunk);
  // An empty pass that is not the last: workers started now wait for the first pass.
  Arm(0, false);
  Seeds.Clear();
  NoThreads = static_cast<int>(
      std::min<unsigned long>(static_cast<unsigned long>(ResolveThreadCount(nThreads)),
                              items_.size()));
  Threads.clear();
  Threads.resize(NoThreads);
}

void CThread_WQ::CutItems(unsigned long first, unsigned long last, unsigned long chunk) {
  if (chunk == 0) chunk = 1;
  // The armed word holds the item count in 31 bits.
  if (last > first && (last - first - 1) / chunk >= kCountMask)
    throw std::length_error("work queue: too many items");
  items_.clear();
  first_ = first;
  last_ = last;
  chunk_ = chunk;
  long id = 0;
  for (unsigned long s = first; s < last; s += chunk)
    items_.push_back(SWork{s, std::min(last, s + chunk), id++});
}

void CThread_WQ::Recut(unsigned long first, unsigned long last, unsigned long chunk) {
  // Between passes no worker holds an item and none reads items_ before it claims one of the
  // next pass, which Arm publishes.
  CutItems(first, last, chunk);
}

void CThread_WQ::DrawSeeds(CMyRnd& rnd) {
  Seeds.Reset(first_, last_ > first_ ? last_ - first_ : 0);
  uint32_t* s = Seeds.data();
  for (unsigned long k = 0; k < Seeds.size(); ++k) s[k] = rnd.RandUInt32();
}

bool CThread_WQ::GetWork(SWork& item) {
  for (;;) {
    if (failed_.load(std::memory_order_acquire)) return false;
    uint32_t pass;
    uint64_t armed;
    if (Claim(item, pass, armed)) {
      tHeldItem = item.Id;
      return true;
    }
    if (PassOf(armed) == pass && (armed & kLastPass)) return false;
    AwaitPassAfter(pass);
  }
}

// Handing out items. Arm publishes a pass p of n items by storing armed_ = (p, n) and then
// ticket_ = (p, 0). A claim draws a ticket (q, k) with one fetch_add, then reads armed_, and
// takes item k only when armed_ holds pass q and k < its count.
// - Each ticket value is drawn once: after the store of (p, 0) every change of ticket_ until
//   the next Arm is a fetch_add.
// - A ticket (p, k) drawn after the store of (p, 0) sees armed_ of pass p or later, since that
//   store comes after the store of armed_ and the fetch_add reads from it.
// - Pass p ends only when its n items are finished, and item k < n is taken only by the one
//   holder of ticket (p, k), so while that holder has not read armed_ the main thread cannot
//   arm another pass: it reads (p, n) and takes item k of pass p. Ending the pool, after a
//   failure too, marks pass p the last without a new number, so the holder still takes item k
//   then and runs it to its end: of the items whose tickets were drawn, none is left out, and
//   a ticket is drawn for every item below one that failed.
// - A ticket (q, k) of an earlier pass q, drawn by a worker delayed until pass p is armed,
//   reads a pass number other than q and takes nothing: a worker never takes an item of a pass
//   it did not draw its ticket in. Only a delay of 2^32 passes between the fetch_add and the
//   read would defeat the check.
// So the items of a pass are handed out once each, in range order, and every one of them is
// handed out; items_ is read only for a taken item, when the pass's Recut happened before Arm.
// The index part grows by at most the number of threads beyond n within a pass (a thread
// that finds no item waits for ticket_ to show another pass before it draws again), so it
// never runs into the pass number.
bool CThread_WQ::Claim(SWork& item, uint32_t& pass, uint64_t& armed) {
  const uint64_t ticket = ticket_.fetch_add(1, std::memory_order_acq_rel);
  pass = PassOf(ticket);
  const uint64_t index = ticket & kIndexMask;
  if (seam_) seam_->TicketDrawn(pass, index);
  armed = armed_.load(std::memory_order_acquire);
  if (PassOf(armed) != pass || index >= (armed & kCountMask)) return false;
  item = items_[index];
  return true;
}

void CThread_WQ::Arm(unsigned long count, bool last) {
  lastPass_ = last;
  ++pass_;
  finished_.store(0, std::memory_order_relaxed);
  armed_.store(uint64_t{pass_} << 32 | (last ? kLastPass : 0) | count,
               std::memory_order_release);
  ticket_.store(uint64_t{pass_} << 32, std::memory_order_seq_cst);
  // A worker counts itself asleep before it checks ticket_ (both seq_cst), so either it sees
  // the new pass or the count shows it here.
  if (sleepers_.load(std::memory_order_seq_cst) > 0) {
    boost::lock_guard<boost::mutex> guard(lock_);
    work_.notify_all();
  }
  if (seam_) seam_->Armed(pass_, count, last);
}

void CThread_WQ::SetSeam(CQueueSeam* seam) {
  seam_ = seam;
  if (seam_) seam_->Armed(pass_, armed_.load(std::memory_order_relaxed) & kCountMask, lastPass_);
}

void CThread_WQ::MarkLast() {
  lastPass_ = true;
  const uint64_t armed = armed_.load(std::memory_order_relaxed) | kLastPass;
  armed_.store(armed, std::memory_order_seq_cst);
  // As in Arm: a worker counts itself asleep before it checks armed_.
  if (sleepers_.load(std::memory_order_seq_cst) > 0) {
    boost::lock_guard<boost::mutex> guard(lock_);
    work_.notify_all();
  }
  if (seam_) seam_->Armed(pass_, armed & kCountMask, true);
}

SSpinPlan SpinPlanOf(int room, int workers, int64_t gapNs, int64_t mainWaitNs) {
  return {gapNs < kSpinBoundNs ? std::max(0, std::min(room - 1, workers)) : 0,
          room >= workers + 1 && mainWaitNs < kSpinBoundNs};
}

void CThread_WQ::PlanWaits() {
  const int64_t now = NowNs();
  if (passEndNs_ >= 0) Average(gapNs_, now - passEndNs_);
  // CPUs left to the pool; the main thread, busy between passes, takes one.
  const SSpinPlan plan =
      SpinPlanOf(FreeCpus(1 + spinning_.load(std::memory_order_relaxed)), NoThreads, gapNs_,
                 mainWaitNs_);
  spinners_.store(plan.Workers, std::memory_order_relaxed);
  mainSpins_ = plan.Main;
}

void CThread_WQ::AwaitPassAfter(uint32_t pass) {
  auto ready = [this, pass] {
    return PassOf(ticket_.load(std::memory_order_seq_cst)) != pass ||
           (armed_.load(std::memory_order_seq_cst) & kLastPass) ||
           failed_.load(std::memory_order_acquire);
  };
  const int spinners = spinners_.load(std::memory_order_relaxed);
  if (spinners > 0) {
    const bool ended =
        spinning_.fetch_add(1, std::memory_order_relaxed) < spinners && SpinUntil(ready);
    spinning_.fetch_sub(1, std::memory_order_relaxed);
    if (ended) return;
  }
  boost::unique_lock<boost::mutex> guard(lock_);
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  while (!ready()) work_.wait(guard);
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void CThread_WQ::AwaitPassEnd() {
  const unsigned long count = armed_.load(std::memory_order_relaxed) & kCountMask;
  auto ready = [this, count] {
    return finished_.load(std::memory_order_seq_cst) >= count ||
           failed_.load(std::memory_order_acquire);
  };
  const int64_t start = NowNs();
  if (!mainSpins_ || !SpinUntil(ready)) {
    boost::unique_lock<boost::mutex> guard(lock_);
    mainSleeps_.store(true, std::memory_order_seq_cst);
    while (!ready()) done_.wait(guard);
    mainSleeps_.store(false, std::memory_order_relaxed);
  }
  passEndNs_ = NowNs();
  Average(mainWaitNs_, passEndNs_ - start);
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
  failed_.store(true, std::memory_order_release);
  work_.notify_all();
  done_.notify_all();
}

void CThread_WQ::FinishItem() {
  tHeldItem = -1;
  // The pass cannot end before this item, so armed_ still holds its count.
  const unsigned long count = armed_.load(std::memory_order_relaxed) & kCountMask;
  // The main thread marks itself asleep before it checks the count (both seq_cst): either it
  // sees this item finished or the item that ends the pass sees it asleep and wakes it.
  if (finished_.fetch_add(1, std::memory_order_seq_cst) + 1 == count &&
      mainSleeps_.load(std::memory_order_seq_cst)) {
    boost::lock_guard<boost::mutex> guard(lock_);
    done_.notify_one();
  }
}

void CThread_WQ::RunWorkerPass(bool last) {
  PlanWaits();
  Arm(items_.size(), last);
  EndPass();
}

void CThread_WQ::RunPass(const std::function<void(const SWork&)>& body) {
  PlanWaits();
  Arm(items_.size(), false);
  SWork item;
  uint32_t pass;
  uint64_t armed;
  while (!failed_.load(std::memory_order_acquire) && Claim(item, pass, armed)) {
    try {
      body(item);
    } catch (...) {
      Fail(std::current_exception(), item.Id);
    }
    FinishItem();
  }
  EndPass();
}

void CThread_WQ::EndPass() {
  AwaitPassEnd();
  if (failed_.load(std::memory_order_acquire)) Terminate();
}

void CThread_WQ::Terminate() {
  EndPool();
  std::exception_ptr e;
  {
    boost::lock_guard<boost::mutex> guard(lock_);
    e.swap(error_);
    failed_.store(false, std::memory_order_relaxed);
  }
  if (e) std::rethrow_exception(e);
}

void CThread_WQ::EndPool() {
  bool any = false;
  for (auto& t : Threads) any = any || t.joinable();
  if (any) {
    if (!lastPass_) MarkLast();  // workers waiting for a pass end
    for (auto& t : Threads)
      if (t.joinable()) t.join();
  }
  Threads.clear();
  Seeds.Clear();
  items_.clear();
}
