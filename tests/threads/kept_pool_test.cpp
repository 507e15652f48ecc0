// A pool kept over many short passes, as the BLUP solver keeps one for a whole solve: every item
// of every pass is taken exactly once even when workers come late to a pass, a failure in the
// middle of the passes still reports the lowest item, and threads waiting for a pass or for its
// end go to sleep instead of spinning on.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "system/work_queue.h"

namespace {

uint64_t Value(long pass, unsigned long e) { return (pass + 1) * 1000003ULL ^ (e * 7919ULL); }

// Thousands of passes over a few tiny items on more threads than cores, cut anew before two
// passes of three, few items then many, every other pass with the main thread taking items too:
// workers that found no item in a pass of few often draw their ticket as the next one starts,
// and a ticket of an ended pass taken as an item of the next would show as an element run twice
// and, under ThreadSanitizer, as a race on it.
TEST(WorkQueue, KeptPoolTakesEveryItemOnceInThousandsOfShortPasses) {
  constexpr unsigned long kMax = 96;
  std::vector<int> hits(kMax, 0);       // written only by the thread that took the element
  std::vector<uint64_t> parts(kMax, 0);  // one partial sum per item
  long pass = 0;                         // written by the main thread between passes
  CThread_WQ wq(0, 16, 12, 1, 8, 3);
  auto run = [&](const SWork& item) {
    for (unsigned long e = item.First; e < item.Last; ++e) {
      ++hits[e];
      parts[item.Id] += Value(pass, e);
    }
  };
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) {
      run(item);
      wq.FinishItem();
    }
  });
  unsigned long n = 16;
  for (pass = 0; pass < 4000; ++pass) {
    if (pass % 3 != 2) {
      n = static_cast<unsigned long>(pass % 3 == 0 ? pass % 7 : 24 + pass % 73);  // 0 at times
      wq.Recut(0, n, 1 + pass % 4 / 2);
    }
    if (pass % 4 < 2)
      wq.RunWorkerPass(false);
    else
      wq.RunPass(run);
    uint64_t sum = 0, want = 0;
    for (unsigned long k = 0; k < wq.NoItems(); ++k) {
      sum += parts[k];
      parts[k] = 0;
    }
    for (unsigned long e = 0; e < kMax; ++e) {
      ASSERT_EQ(hits[e], e < n ? 1 : 0) << "element " << e << " in pass " << pass;
      hits[e] = 0;
      if (e < n) want += Value(pass, e);
    }
    ASSERT_EQ(sum, want) << "pass " << pass;
  }
  wq.Terminate();
}

// Item 3 of pass 150 fails late, item 6 at once: the failure of item 3 is thrown from that pass,
// whichever way it runs and on any number of threads, and the pool is then ended.
TEST(WorkQueue, FailureInTheMiddleOfManyShortPassesReportsTheLowestItem) {
  for (bool mainToo : {false, true}) {
    for (int threads : {2, 8}) {
      SCOPED_TRACE(testing::Message() << (mainToo ? "RunPass" : "RunWorkerPass") << " on "
                                      << threads << " threads");
      std::atomic<long> pass{0};
      auto run = [&](const SWork& item) {
        if (pass.load() != 150) return;
        if (item.Id == 3) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          throw std::runtime_error("item 3");
        }
        if (item.Id == 6) throw std::runtime_error("item 6");
      };
      CThread_WQ wq(0, 40, threads, 4, 8, 3);  // ten items of 4
      wq.StartWorkers([&] {
        SWork item;
        while (wq.GetWork(item)) {
          run(item);
          wq.FinishItem();
        }
      });
      std::string got;
      try {
        for (; pass.load() < 300; ++pass) {
          if (mainToo)
            wq.RunPass(run);
          else
            wq.RunWorkerPass(false);
        }
      } catch (const std::exception& e) {
        got = e.what();
      }
      EXPECT_EQ(got, "item 3");
      EXPECT_EQ(pass.load(), 150);
      EXPECT_TRUE(wq.Threads.empty());
      EXPECT_NO_THROW(wq.Terminate());
    }
  }
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Workers that find no item and the main thread waiting for a slow item spin only briefly, and a
// kept pool between passes sleeps: through a pass of one item of 200 ms and 200 ms idle after
// it, eight workers and the main thread use a small fraction of one thread's time, where
// spinning on would take about nine times the wall time.
TEST(WorkQueue, WaitingThreadsSleepAfterAShortSpin) {
  CThread_WQ wq(0, 8, 8, 1, 8, 3);
  std::atomic<bool> slow{false};
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) {
      if (slow.load() && item.Id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      wq.FinishItem();
    }
  });
  wq.RunWorkerPass(false);  // every worker has started and waits
  wq.RunWorkerPass(false);
  slow = true;
  const double start = CpuSeconds();
  wq.RunWorkerPass(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double used = CpuSeconds() - start;
  wq.Terminate();
  EXPECT_LT(used, 0.08);
}

}  // namespace
