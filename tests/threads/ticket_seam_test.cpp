// Handing out items where preemption matters, made deterministic: a seam holds a thread between
// drawing its ticket and looking for the ticket's item, and lets it go at a chosen point (when
// a pass is armed, or after another thread did something). Each case here is the order of
// events that a thread preempted at that point would meet.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "system/work_queue.h"

namespace {

// A mutex and a signal for the threads of one case; Wait blocks until `ready` holds.
class CGate {
 public:
  template <class Ready>
  void Wait(Ready ready) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, ready);
  }
  template <class Change>
  void Set(Change change) {
    std::lock_guard<std::mutex> lock(m_);
    change();
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
};

// A seam that knows the item count of each pass the main thread armed. Workers draw tickets in
// passes without items too (the empty pass a pool starts in), and may draw one before the main
// thread has announced its pass: CountOf waits for the announcement.
class CPassSeam : public CQueueSeam {
 protected:
  unsigned long CountOf(uint32_t pass) {
    unsigned long count = 0;
    gate_.Wait([&] {
      const auto known = counts_.find(pass);
      if (known != counts_.end()) count = known->second;
      return known != counts_.end();
    });
    return count;
  }
  // Records the count of an armed pass and runs change() under the gate's lock.
  template <class Change>
  void Announce(uint32_t pass, unsigned long count, Change change) {
    gate_.Set([&] {
      counts_.emplace(pass, count);
      change();
    });
  }

  CGate gate_;

 private:
  std::map<uint32_t, unsigned long> counts_;  // item count of each pass announced
};

// The ticket the calling thread drew last: the item count of its pass and its index.
thread_local unsigned long tPassCount = 0;
thread_local unsigned long tIndex = 0;

// Pass A hands out one item, pass B four. The worker that draws a ticket past A's item is held
// until B is armed, and item 0 of A does not end before that worker is held; so its ticket is
// one of A that it holds while B is armed. It must take nothing of B, and must not end when B is
// the last pass: it draws again and takes B's items like any worker. Every worker ends only on
// a ticket, after pass A, beyond the items of its pass.
class CStaleTicket : public CPassSeam {
 public:
  void TicketDrawn(uint32_t pass, unsigned long index) override {
    const unsigned long count = CountOf(pass);
    tPassCount = count;
    tIndex = index;
    if (count == 1 && index >= 1 && !held_) {
      gate_.Set([&] { held_ = true; });
      gate_.Wait([&] { return released_; });
    }
  }
  void Armed(uint32_t pass, unsigned long count, bool) override {
    Announce(pass, count, [&] {
      if (count == 4) released_ = true;
    });
  }
  void AwaitHeld() {
    gate_.Wait([&] { return held_; });
  }

 private:
  bool held_ = false;
  bool released_ = false;
};

TEST(WorkQueueSeam, AStaleTicketTakesNothingOfTheNextPassAndDoesNotEndItsWorker) {
  for (bool lastB : {false, true}) {
    SCOPED_TRACE(lastB ? "pass B is the last" : "pass B is not the last");
    CStaleTicket seam;
    std::atomic<int> hits[4] = {};
    std::atomic<int> endedEarly{0};
    std::atomic<char> pass{'A'};  // set by the main thread before it arms the pass
    CThread_WQ wq(0, 4, 2, 1, 8, 3);
    ASSERT_EQ(wq.NoThreads, 2);
    wq.SetSeam(&seam);
    wq.StartWorkers([&] {
      SWork item;
      while (wq.GetWork(item)) {
        if (pass.load() == 'A') {
          seam.AwaitHeld();
        } else {
          for (unsigned long e = item.First; e < item.Last; ++e) ++hits[e];
        }
        wq.FinishItem();
      }
      if (tPassCount == 1 || tIndex < tPassCount) ++endedEarly;
    });
    wq.Recut(0, 1, 1);
    wq.RunWorkerPass(false);
    wq.Recut(0, 4, 1);
    pass = 'B';
    wq.RunWorkerPass(lastB);
    wq.Terminate();
    for (int e = 0; e < 4; ++e) EXPECT_EQ(hits[e].load(), 1) << "element " << e;
    EXPECT_EQ(endedEarly.load(), 0);
  }
}

// A worker fails while the main thread, working items beside it, holds a ticket: the main
// thread takes that ticket's item and then no other, so the pass ends at once. The worker fails
// only once the main thread has drawn its ticket, whichever thread comes first.
class CJoinWorkerOnMainTicket : public CQueueSeam {
 public:
  explicit CJoinWorkerOnMainTicket(CThread_WQ* wq) : wq_(wq) {}
  void TicketDrawn(uint32_t, unsigned long) override {
    if (std::this_thread::get_id() != main_ || joined_) return;
    joined_ = true;
    mainDrew_ = true;
    wq_->Threads[0].join();  // the worker has failed and ended
  }
  void Armed(uint32_t, unsigned long, bool) override {}
  void AwaitMainTicket() const {
    while (!mainDrew_) std::this_thread::yield();
  }

 private:
  CThread_WQ* wq_;
  const std::thread::id main_ = std::this_thread::get_id();
  bool joined_ = false;
  std::atomic<bool> mainDrew_{false};
};

TEST(WorkQueueSeam, TheMainThreadStopsTakingItemsOnceAWorkerFailed) {
  CThread_WQ wq(0, 20, 1, 1, 8, 3);
  CJoinWorkerOnMainTicket seam(&wq);
  wq.SetSeam(&seam);
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) {
      seam.AwaitMainTicket();
      throw std::runtime_error("worker");
    }
  });
  int mainItems = 0;
  std::string got;
  try {
    wq.RunPass([&](const SWork&) { ++mainItems; });
  } catch (const std::exception& e) {
    got = e.what();
  }
  EXPECT_EQ(got, "worker");
  EXPECT_EQ(mainItems, 1);
}

// Items 3 and 6 fail. Once the main thread has armed the pass, it waits until a worker has drawn
// the ticket of item 3; that worker is held until the pool is ended after item 6 failed: it
// still takes item 3 and runs it, so item 3's failure is the one thrown.
class CLateLowerTicket : public CPassSeam {
 public:
  void TicketDrawn(uint32_t pass, unsigned long index) override {
    // A ticket with index 3 of the empty first pass is no ticket of item 3.
    if (index != 3 || CountOf(pass) <= index) return;
    gate_.Set([&] { held_ = true; });
    gate_.Wait([&] { return failed6_ && marked_; });
  }
  void Armed(uint32_t pass, unsigned long count, bool last) override {
    Announce(pass, count, [&] { marked_ = marked_ || last; });
    if (count > 0 && !last) gate_.Wait([&] { return held_; });
  }
  void Fail(unsigned long id) {
    if (id == 6) gate_.Set([&] { failed6_ = true; });
    throw std::runtime_error("item " + std::to_string(id));
  }

 private:
  bool held_ = false;
  bool failed6_ = false;
  bool marked_ = false;
};

TEST(WorkQueueSeam, TheFailureOfTheLowestItemIsReportedWhenItsTicketIsTakenLate) {
  for (bool mainToo : {false, true}) {
    for (int threads : {2, 4}) {
      SCOPED_TRACE(testing::Message() << (mainToo ? "RunPass" : "RunWorkerPass") << " on "
                                      << threads << " threads");
      CLateLowerTicket seam;
      auto run = [&](const SWork& item) {
        if (item.Id == 3 || item.Id == 6) seam.Fail(static_cast<unsigned long>(item.Id));
      };
      CThread_WQ wq(0, 10, threads, 1, 8, 3);
      wq.SetSeam(&seam);
      wq.StartWorkers([&] {
        SWork item;
        while (wq.GetWork(item)) {
          run(item);
          wq.FinishItem();
        }
      });
      std::string got;
      try {
        if (mainToo)
          wq.RunPass(run);
        else
          wq.RunWorkerPass(false);
      } catch (const std::exception& e) {
        got = e.what();
      }
      EXPECT_EQ(got, "item 3");
      EXPECT_TRUE(wq.Threads.empty());
    }
  }
}

}  // namespace
