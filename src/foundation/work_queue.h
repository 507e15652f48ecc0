#pragma once
// The work queue behind every worker pool: an index range cut into items of a fixed number of
// elements, handed out one at a time to the workers, plus one random seed per element so that
// parallel draws do not depend on the number of threads or on their timing.
//
// A pool, on the main thread:
//   CThread_WQ wq(first, last, NThread, 256, 8, 3);
//   wq.DrawSeeds(MyRnd);                      // only when the body draws random numbers
//   wq.StartWorkers([&] { Body(&wq, ...); });
//   wq.WakeupAllThreads(true);
//   wq.Terminate();
// A body: while (wq->GetWork(item)) { for e in [item.First, item.Last): rnd.init_genrand(
//   wq->Seeds[e]); process e; } wq->IsFinished(); } then add partial sums under the lock.
#include <cstdint>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

class CMyRnd;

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
int ResolveThreadCount(int requested);

// Item size for a range of n elements on `threads` threads: halved from `chunk` until every
// thread can have a full item, but never below min(chunk, 8).
unsigned long ChunkSize(unsigned long first, unsigned long last, int threads, unsigned long chunk);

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
  // Worker side: the next item, or false when the last pass has none left.
  bool GetWork(SWork& item);
  void IsFinished();
  // Main thread: runs one pass over all items and returns when every item is finished.
  void WakeupAllThreads(bool last);
  // Main thread: ends the pool (joins the workers) and frees the seeds and the items.
  void Terminate();

  // Draws one seed per element of the range, in element order, from `rnd`.
  void DrawSeeds(CMyRnd& rnd);
  // Starts NoThreads workers, each running body().
  template <class F>
  void StartWorkers(F body) {
    for (int i = 0; i < NoThreads; ++i) Threads[i] = boost::thread(body);
  }
  // For a pool kept over several passes: while the workers wait, cuts a new range [first, last)
  // into items of exactly `chunk` elements and lowers the thread-count field to the number of
  // items when that is smaller. The running workers stay. Seeds are not touched.
  void Recut(unsigned long first, unsigned long last, unsigned long chunk);

  unsigned long NoItems() const { return items_.size(); }
  const std::vector<SWork>& Items() const { return items_; }
  unsigned long ItemSize() const { return chunk_; }

  int NoThreads;
  std::vector<boost::thread> Threads;
  CSeedTable Seeds;

 private:
  void CutItems(unsigned long first, unsigned long last, unsigned long chunk);

  boost::mutex lock_;
  boost::condition_variable work_;
  boost::condition_variable done_;
  std::size_t cursor_;  // next item of the pass; items_.size() when none is left
  long nextId_;
  bool lastPass_;
  int threadCount_;
  unsigned long finished_;
  std::vector<SWork> items_;
  unsigned long first_, last_, chunk_;
};
