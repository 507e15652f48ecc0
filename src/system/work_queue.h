#pragma once
// The work queue behind every worker pool: an index range cut into items of a fixed number of
// elements, handed out one at a time to the workers, plus one random seed per element so that
// parallel draws do not depend on the number of threads or on their timing.
//
// A pool, on the main thread:
//   CThread_WQ wq(first, last, NThread, 256, 8, 3);
//   wq.DrawSeeds(MyRnd);                      // only when the body draws random numbers
//   wq.StartWorkers([&] { Body(&wq, ...); });
//   wq.RunWorkerPass(true);
//   wq.Terminate();
// A body: while (wq->GetWork(item)) { for e in [item.First, item.Last): CMyRnd& rnd =
//   seeded.For(wq->Seeds, e, item.Last) (a CSeedAhead: rnd as init_genrand(wq->Seeds[e]) leaves
//   it); process e; } wq->FinishItem(); }. A body that keeps partial sums adds them to the
//   owner's totals under the owner's lock (the queue's own lock is private to it).
//
// Items are handed out without a lock: a worker claims the next one with one atomic add on a
// ticket word and checks it against the armed pass (see Claim in work_queue.cpp). Workers
// waiting for a pass and the main thread waiting for its end may spin for a short while before
// they sleep, so that a kept pool runs passes of a fraction of a millisecond back to back
// without putting its threads to sleep. They spin only where that pays: workers when the
// recent gaps between passes were short, and no more of them than the CPUs that other running
// threads leave; the main thread when its recent waits for the end of a pass were short and
// every thread of the pool has a CPU (see PlanWaits). A pool whose waits are long, or whose
// CPUs are taken, sleeps.
//
// Failures reach the main thread: a worker's exception is kept, the other workers stop at their
// next item, and RunWorkerPass or Terminate throws it again once every worker has ended.
// When several fail, the one of the lowest item is thrown: items are handed out in range order
// (a ticket is drawn for an item before any ticket of a later item), and every item whose
// ticket was drawn is taken and runs to its end, also when the pool is ended meanwhile; so the
// same failing items give the same message whatever the number of threads and their timing. A
// thread that cannot be started ends those that were and throws CThreadStartFailed from
// StartWorkers. Threads get stacks of kWorkerStackBytes, not the process's default, which can
// be far larger and takes address space from the heap under a memory limit.
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

class CMyRnd;

// Throws CThreadStartFailed for `threads` threads, with the reason `cause` gives.
[[noreturn]] void ThrowThreadStartFailed(int threads, const std::exception& cause);

// Stack of a worker thread. Worker frames are small (scratch lives on the heap): 2 MB leaves
// ample room, also for the larger frames of the sanitizers' builds.
constexpr std::size_t kWorkerStackBytes = std::size_t{2} << 20;
boost::thread::attributes WorkerAttributes();

// Rank of a failure outside any item (a worker's set-up or its partial sums): after every item,
// ordered by worker.
constexpr long kOutsideItems = LONG_MAX / 2;

// The exception of several threads to report: the one of the lowest rank (item or slice), kept
// for the thread that joins them.
class CLowestError {
 public:
  void Keep(std::exception_ptr e, long rank) {
    boost::lock_guard<boost::mutex> guard(lock_);
    if (!kept_ || rank < rank_) {
      kept_ = e;
      rank_ = rank;
    }
  }
  // Throws the kept exception, if any, and forgets it. Call after the threads have ended.
  void Rethrow() {
    std::exception_ptr e;
    {
      boost::lock_guard<boost::mutex> guard(lock_);
      e.swap(kept_);
    }
    if (e) std::rethrow_exception(e);
  }

 private:
  boost::mutex lock_;
  std::exception_ptr kept_;
  long rank_ = 0;
};

// Runs body(0) .. body(n - 1) on a thread each and waits for all of them; then throws the
// exception of the lowest s that raised one. A thread that cannot be started ends those that
// were and throws CThreadStartFailed.
template <class F>
void RunOnThreads(int n, F body) {
  CLowestError error;
  std::vector<boost::thread> pool;
  pool.reserve(n);
  try {
    for (int s = 0; s < n; ++s)
      pool.emplace_back(WorkerAttributes(), [&error, body, s] {
        try {
          body(s);
        } catch (...) {
          error.Keep(std::current_exception(), s);
        }
      });
  } catch (const std::exception& e) {
    for (boost::thread& t : pool) t.join();
    ThrowThreadStartFailed(n, e);
  }
  for (boost::thread& t : pool) t.join();
  error.Rethrow();
}

struct SWork {
  unsigned long First;  // first element index
  unsigned long Last;   // end element index, exclusive
  long Id;              // 0, 1, 2, ... in range order
};

// The element seeds, indexed by element number: Seeds[e] is the seed of element e.
class CSeedTable {
 public:
  uint32_t operator[](unsigned long e) const { return buf_[e - first_]; }
  bool empty() const { return buf_.empty(); }
  void Reset(unsigned long first, unsigned long count) {
    first_ = first;
    buf_.assign(count, 0);
  }
  void Clear() {
    buf_.clear();
    buf_.shrink_to_fit();
  }
  uint32_t* data() { return buf_.data(); }
  unsigned long size() const { return buf_.size(); }

 private:
  std::vector<uint32_t> buf_;
  unsigned long first_ = 0;
};

// Thread count for a request: 1..n as asked; 0 means the hardware concurrency h less
// floor(0.2 h) (h - 1 when that is 0, 1 when h < 2), never above 256.
int ResolveThreadCount(int requested, unsigned hardware);
// The same with h the CPUs the job may use (JobCpuCount: affinity mask and CPU quota).
int ResolveThreadCount(int requested);

// Which threads of a pool spin before they sleep while they wait for the next pass or its end.
// Spinning pays only for short waits, and only on a CPU that nothing else wants: `room` CPUs are
// left to the pool (FreeCpus), of which the main thread, busy between passes, takes one; the
// recent gaps between passes and the main thread's recent waits for the end of a pass average
// `gapNs` and `mainWaitNs`.
struct SSpinPlan {
  int Workers;  // workers that may spin at once: as many as the room less the main thread's
  bool Main;    // the main thread spins: only when every thread of the pool has a CPU
};
SSpinPlan SpinPlanOf(int room, int workers, int64_t gapNs, int64_t mainWaitNs);

// Item size for a range of n elements on `threads` threads: halved from `chunk` until every
// thread can have a full item, but never below min(chunk, 8).
unsigned long ChunkSize(unsigned long first, unsigned long last, int threads, unsigned long chunk);

// A test's view into the handing out of items, to hold a thread where preemption matters: called
// by the thread that drew a ticket before it looks for the ticket's item, and by the main
// thread when it has armed a pass or marked the armed pass the last. The program sets none.
class CQueueSeam {
 public:
  virtual ~CQueueSeam() = default;
  // A ticket of pass `pass` for item `index` was drawn; whether the item is taken is not known.
  // Tickets are drawn past the items of a pass too, also in the empty pass a pool starts in.
  virtual void TicketDrawn(uint32_t pass, unsigned long index) = 0;
  // Pass `pass` of `count` items is armed, or marked the last pass (`last`).
  virtual void Armed(uint32_t pass, unsigned long count, bool last) = 0;
};

class CThread_WQ {
 public:
  // The fifth and sixth arguments are not used (callers pass 8 and 3).
  CThread_WQ(unsigned long first, unsigned long last, int nThreads, unsigned long chunk,
             unsigned long = 8, char = 3);
  ~CThread_WQ();
  CThread_WQ(const CThread_WQ&) = delete;
  CThread_WQ& operator=(const CThread_WQ&) = delete;

  void Initialize(unsigned long first, unsigned long last, int nThreads, unsigned long chunk,
                  char = 3);
  // Worker side: the next item, or false when the last pass has none left or a worker failed.
  bool GetWork(SWork& item);
  // Worker side: marks the item that GetWork handed out finished.
  void FinishItem();
  // Main thread: runs one pass over all items and returns when every item is finished. When a
  // worker fails, ends the pool and throws the worker's exception.
  void RunWorkerPass(bool last);
  // Main thread: as RunWorkerPass(false), but the main thread runs body(item) on items too
  // until none is left, then waits for the workers' items. An exception of body ends the pool
  // and is thrown here once the workers have stopped, as a worker's would be.
  void RunPass(const std::function<void(const SWork&)>& body);
  // Main thread: ends the pool (joins the workers) and frees the seeds and the items; then
  // throws a worker's exception not thrown yet.
  void Terminate();

  // Draws one seed per element of the range, in element order, from `rnd`.
  void DrawSeeds(CMyRnd& rnd);
  // Starts NoThreads workers, each running body(). When one cannot be started, ends those
  // that were and throws CThreadStartFailed.
  template <class F>
  void StartWorkers(F body) {
    for (int i = 0; i < NoThreads; ++i) {
      try {
        Threads[i] = boost::thread(WorkerAttributes(), [this, body, i] {
          try {
            body();
          } catch (...) {
            Fail(std::current_exception(), FailureRank(i));
          }
        });
      } catch (const std::exception& e) {
        const int wanted = NoThreads;
        EndPool();
        ThrowThreadStartFailed(wanted, e);
      }
    }
  }
  // For a pool kept over several passes: while the workers wait, cuts a new range [first, last)
  // into items of exactly `chunk` elements. The running workers stay, those that find no item
  // wait for the next pass. Seeds are not touched.
  void Recut(unsigned long first, unsigned long last, unsigned long chunk);

  // Before the workers start: the seam a test holds threads in (nullptr for none). It is told
  // the armed pass at once.
  void SetSeam(CQueueSeam* seam);

  unsigned long NoItems() const { return items_.size(); }
  const std::vector<SWork>& Items() const { return items_; }
  unsigned long ItemSize() const { return chunk_; }

  int NoThreads;
  std::vector<boost::thread> Threads;
  CSeedTable Seeds;

 private:
  void CutItems(unsigned long first, unsigned long last, unsigned long chunk);
  // Rank of the failure of worker `worker`: the item it holds, else after every item.
  static long FailureRank(int worker);
  // Keeps an exception unless one of a lower rank is kept, and stops the pass.
  void Fail(std::exception_ptr e, long rank);
  // Terminate without throwing.
  void EndPool();
  // The end of a pass: waits for every item; on a failure ends the pool and throws.
  void EndPass();

  // Arms the next pass over the first `count` items: workers waiting for a pass take them.
  void Arm(unsigned long count, bool last);
  // Marks the armed pass the last, keeping its number and count: the holder of a ticket drawn
  // in it still takes its item, and workers that find no item end.
  void MarkLast();
  // Takes the next item of the pass the ticket drawn belongs to; false when that pass has none
  // left. `pass` is then that pass and `armed` the armed word read.
  bool Claim(SWork& item, uint32_t& pass, uint64_t& armed);
  // Before a pass is armed: decides which threads spin before they sleep while they wait in
  // this pass (SpinPlanOf), from the CPUs left free now besides the main thread and the
  // workers spinning.
  void PlanWaits();
  // A worker: returns when a pass after `pass` is armed, the armed pass is marked the last, or
  // a worker failed.
  void AwaitPassAfter(uint32_t pass);
  // The main thread: returns when every item of the armed pass is finished or a worker failed.
  void AwaitPassEnd();

  // Two 64-bit words: the pass number in the upper 32 bits; in ticket_ the index of the next
  // item to hand out, in armed_ the pass's item count and kLastPass when it is the last pass.
  alignas(64) std::atomic<uint64_t> ticket_{0};
  alignas(64) std::atomic<unsigned long> finished_{0};  // items finished in the armed pass
  alignas(64) std::atomic<uint64_t> armed_{0};
  std::atomic<bool> failed_{false};   // error_ is set: workers stop at their next item
  std::atomic<int> sleepers_{0};      // workers asleep on work_
  std::atomic<bool> mainSleeps_{false};  // the main thread is asleep on done_
  uint32_t pass_ = 0;                 // the armed pass; written by the main thread only
  bool lastPass_ = false;             // the armed pass is the last; main thread only

  // Waiting (see PlanWaits). Running averages in nanoseconds, kept by the main thread: of the
  // gaps between the end of a pass and the next, and of its own waits for the end of a pass.
  std::atomic<int> spinners_{0};   // workers that may spin at once before they sleep
  std::atomic<int> spinning_{0};   // workers spinning now, or about to see if they may
  bool mainSpins_ = true;
  int64_t passEndNs_ = -1;  // steady clock at the end of the last pass; -1 before the first
  int64_t gapNs_ = 0;
  int64_t mainWaitNs_ = 0;

  boost::mutex lock_;  // guards error_, errorRank_ and the sleeping on the two signals
  boost::condition_variable work_;
  boost::condition_variable done_;
  std::vector<SWork> items_;
  unsigned long first_, last_, chunk_;
  std::exception_ptr error_;  // the exception of the lowest rank, not thrown yet
  long errorRank_ = 0;
  CQueueSeam* seam_ = nullptr;
};
