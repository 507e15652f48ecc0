// The work queue: how ranges are cut, how many threads a pool gets, that every element is
// processed once per pass, and that element seeds make results independent of the thread count.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/thread/mutex.hpp>
#include <gtest/gtest.h>

#include "foundation/my_rnd.h"
#include "system/machine_load.h"
#include "system/work_queue.h"

namespace {

struct ChunkCase {
  unsigned long first, last;
  int threads;
  unsigned long chunk;
  unsigned long wantSize, wantItems, wantLastSize;
  int wantThreads;
};

const ChunkCase kChunkCases[] = {
    {0, 1000, 4, 256, 128, 8, 104, 4},
    {0, 10, 4, 256, 8, 2, 2, 2},
    {0, 100000, 8, 256, 256, 391, 160, 8},
    {0, 0, 4, 256, 8, 0, 0, 0},        // empty range: no items, no threads
    {0, 100, 3, 5, 5, 20, 5, 3},       // a size below 8 stays
    {500, 1500, 4, 256, 128, 8, 104, 4},  // the rule looks at the length, not the bounds
    {0, 300, 2, 128, 128, 3, 44, 2},   // the pedigree pools' size
    {0, 12, 64, 256, 8, 2, 4, 2},
    {0, 1 << 20, 200, 256, 256, 4096, 256, 200},
};

TEST(WorkQueue, CutsRangesByTheChunkRule) {
  for (const auto& c : kChunkCases) {
    SCOPED_TRACE(testing::Message() << "[" << c.first << ", " << c.last << "), " << c.threads
                                    << " threads, size " << c.chunk);
    EXPECT_EQ(ChunkSize(c.first, c.last, c.threads, c.chunk), c.wantSize);
    CThread_WQ wq(c.first, c.last, c.threads, c.chunk, 8, 3);
    ASSERT_EQ(wq.NoItems(), c.wantItems);
    EXPECT_EQ(wq.NoThreads, c.wantThreads);
    EXPECT_EQ(wq.Threads.size(), static_cast<std::size_t>(c.wantThreads));
    unsigned long next = c.first;
    for (std::size_t k = 0; k < wq.Items().size(); ++k) {
      const SWork& w = wq.Items()[k];
      EXPECT_EQ(w.Id, static_cast<long>(k));
      EXPECT_EQ(w.First, next);
      EXPECT_EQ(w.Last - w.First, k + 1 == wq.NoItems() ? c.wantLastSize : c.wantSize);
      next = w.Last;
    }
    if (c.wantItems) {
      EXPECT_EQ(next, c.last);
    }
  }
}

// A pass counts its items in 31 bits: a range of more items is refused before anything is cut,
// by the constructor and by Recut, which leaves the items it had.
TEST(WorkQueue, RefusesMoreItemsThanAPassCanCount) {
  const unsigned long most = (1UL << 31) - 1;
  EXPECT_THROW(CThread_WQ(0, most + 1, 1, 1, 8, 3), std::length_error);
  CThread_WQ wq(0, 100, 1, 1, 8, 3);
  EXPECT_THROW(wq.Recut(7, 7 + 2 * most + 1, 2), std::length_error);
  EXPECT_EQ(wq.NoItems(), 100u);
}

TEST(WorkQueue, ResolvesTheThreadCount) {
  const struct {
    int requested;
    unsigned hardware;
    int want;
  } cases[] = {
      {0, 16, 13}, {0, 4, 3}, {0, 1, 1}, {0, 0, 1}, {0, 2, 1}, {0, 5, 4},
      {0, 10, 8},  {0, 1000, 256}, {1, 16, 1}, {7, 2, 7}, {200, 4, 200}, {300, 4, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.requested << " asked, " << c.hardware << " hardware");
    EXPECT_EQ(ResolveThreadCount(c.requested, c.hardware), c.want);
  }
}

// The stack of the calling thread, in bytes; 0 when it cannot be read.
std::size_t OwnStackBytes() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  std::size_t bytes = 0;
  pthread_attr_getstacksize(&attr, &bytes);
  pthread_attr_destroy(&attr);
  return bytes;
}

TEST(WorkQueue, WorkersRunOnStacksOfTwoMegabytes) {
  // The manual and the thread-start message promise 2 MB a worker: the process's default (the
  // stack limit, often 8 MB) takes address space from the heap under ulimit -v.
  boost::mutex lock;
  std::vector<std::size_t> stacks;
  const auto note = [&] {
    const std::size_t bytes = OwnStackBytes();
    boost::lock_guard<boost::mutex> guard(lock);
    stacks.push_back(bytes);
  };
  CThread_WQ wq(0, 64, 4, 1, 8, 3);
  wq.StartWorkers([&] {
    note();
    SWork item;
    while (wq.GetWork(item)) wq.FinishItem();
  });
  wq.RunWorkerPass(true);
  wq.Terminate();
  RunOnThreads(3, [&](int) { note(); });
  ASSERT_EQ(stacks.size(), 7u);
  for (std::size_t bytes : stacks) {
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, std::size_t{2} << 20);
  }
}

// Waiting threads spin only while the machine has a CPU for each: the running count comes from
// the fourth field of /proc/loadavg, and the pool's own running threads are not others;
// anything else counts as unknown.
TEST(WorkQueue, ReadsTheOthersRunningFromTheLoadAverage) {
  const struct {
    const char* text;
    int ours, want;
  } cases[] = {
      {"0.50 0.40 0.30 3/250 1234\n", 1, 2},
      {"12.01 9.87 7.00 17/1021 99", 8, 9},
      {"0.00 0.00 0.00 1/80 5", 1, 0},
      // some of ours were not running when the count was taken
      {"0.10 0.10 0.10 2/80 5", 6, 0},
      {"0.50 0.40 0.30 3 250", 1, -1},
      {"0.50 0.40", 1, -1},
      {"", 1, -1},
      {"0.5 0.4 0.3 -2/10 1", 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << ", " << c.ours << " of ours");
    EXPECT_EQ(OthersOfLoadavg(c.text, c.ours), c.want);
  }
  EXPECT_GE(UsableCpus(), 1);
}

// The running count is the machine's: it tells how many CPUs are free only to a process that
// may run on all of them. A job held to a CPU set of a busy node keeps its CPUs.
TEST(WorkQueue, FreeCpusCountTheOthersOnlyWhereTheJobMayRunOnEveryCpu) {
  const struct {
    const char* what;
    int usable, affinity, online, others, want;
  } cases[] = {
      {"idle machine", 8, 8, 8, 0, 8},
      {"six others running", 8, 8, 8, 6, 2},
      {"oversubscribed", 8, 8, 8, 11, -3},
      {"count not known", 8, 8, 8, -1, 8},
      {"CPU quota of 2, machine idle", 2, 8, 8, 0, 2},
      {"CPU quota of 2, seven others running", 2, 8, 8, 7, 1},
      {"CPU set of 2 on a busy node of 64", 2, 2, 64, 62, 2},
      {"CPU set of 4 with a quota of 2", 2, 4, 64, 64, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FreeCpusOf(c.usable, c.affinity, c.online, c.others), c.want);
  }
  EXPECT_LE(FreeCpus(1), UsableCpus());
}

// Of the last four readings of the running count, the least counts while it is recent: a
// reading from before a quiet phase must not let threads spin on a machine busy now.
TEST(WorkQueue, OnlyRecentReadingsOfTheRunningCountCount) {
  constexpr int64_t kMs = 1'000'000, kNow = 600'000 * kMs;
  const struct {
    const char* what;
    std::vector<SRunningReading> readings;
    int want;
  } cases[] = {
      {"none taken yet", {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, -1},
      {"one reading", {{5, kNow}, {-1, 0}, {-1, 0}, {-1, 0}}, 5},
      {"a process passing by", {{6, kNow - 30 * kMs}, {7, kNow - 20 * kMs}, {9, kNow - 10 * kMs},
                                {6, kNow}}, 6},
      {"the least of four recent", {{7, kNow - 30 * kMs}, {3, kNow - 20 * kMs},
                                    {8, kNow - 10 * kMs}, {7, kNow}}, 3},
      {"a quiet reading minutes old", {{0, kNow - 120'000 * kMs}, {1, kNow - 119'990 * kMs},
                                       {0, kNow - 119'980 * kMs}, {7, kNow}}, 7},
      {"a reading just too old", {{0, kNow - kRecentReadingNs}, {7, kNow}, {-1, 0}, {-1, 0}},
       7},
      {"a reading just recent", {{0, kNow - kRecentReadingNs + 1}, {7, kNow}, {-1, 0}, {-1, 0}},
       0},
      // A caller that finds the newest reading being taken by another thread.
      {"all old: the newest", {{0, kNow - 90'000 * kMs}, {4, kNow - 5'000 * kMs},
                               {1, kNow - 60'000 * kMs}, {-1, 0}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OthersOfReadings(c.readings.data(), static_cast<int>(c.readings.size()), kNow),
              c.want);
  }
}

// Workers spin while the gaps between passes are short, as many as the free CPUs less the main
// thread's; the main thread spins while its waits are short and every thread has a CPU.
TEST(WorkQueue, AsManyThreadsSpinAsTheFreeCpusHold) {
  constexpr int64_t kShort = 10'000, kLong = 1'000'000;  // ns: below and above the spin bound
  const struct {
    const char* what;
    int room, workers;
    int64_t gap, mainWait;
    int spinners;
    bool main;
  } cases[] = {
      {"idle machine, 7 workers on 8 CPUs", 8, 7, kShort, kShort, 7, true},
      {"more CPUs than threads", 16, 3, kShort, kShort, 3, true},
      {"one CPU short", 7, 7, kShort, kShort, 6, false},
      {"half the CPUs taken", 4, 7, kShort, kShort, 3, false},
      {"one CPU: the main thread's", 1, 7, kShort, kShort, 0, false},
      {"oversubscribed", -3, 7, kShort, kShort, 0, false},
      {"long gaps between passes", 8, 7, kLong, kShort, 0, true},
      {"long waits for the end of a pass", 8, 7, kShort, kLong, 7, false},
      {"both long", 8, 7, kLong, kLong, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SSpinPlan plan = SpinPlanOf(c.room, c.workers, c.gap, c.mainWait);
    EXPECT_EQ(plan.Workers, c.spinners);
    EXPECT_EQ(plan.Main, c.main);
  }
}

TEST(WorkQueue, EmptyRangePassReturnsAtOnce) {
  CThread_WQ wq(0, 0, 4, 256, 8, 3);
  wq.StartWorkers([] { FAIL() << "no worker may start"; });
  wq.RunWorkerPass(true);
  wq.Terminate();
  wq.Terminate();  // harmless twice
  EXPECT_EQ(wq.NoItems(), 0u);
}

// A body of the usual shape: each element drawn from its own seed, written to its own slot.
void DrawBody(CThread_WQ* wq, std::vector<uint64_t>* out, std::atomic<int>* items) {
  CMyRnd rnd;
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long e = item.First; e < item.Last; ++e) {
      rnd.init_genrand(wq->Seeds[e]);
      uint64_t v = 0;
      for (int k = 0; k < 1 + static_cast<int>(e % 5); ++k) v = v * 31 + rnd.RandUInt32();
      (*out)[e] += v;
    }
    ++*items;
    wq->FinishItem();
  }
}

std::vector<uint64_t> RunDrawPool(unsigned long first, unsigned long last, int threads) {
  CMyRnd main;
  main.init_genrand(20261212);
  std::vector<uint64_t> out(last, 0);
  std::atomic<int> items{0};
  CThread_WQ wq(first, last, threads, 256, 8, 3);
  wq.DrawSeeds(main);
  wq.StartWorkers([&] { DrawBody(&wq, &out, &items); });
  wq.RunWorkerPass(true);
  EXPECT_EQ(static_cast<unsigned long>(items.load()), wq.NoItems());
  wq.Terminate();
  out.push_back(main.RandUInt32());  // MyRnd moves on by exactly one draw per element
  return out;
}

TEST(ThreadsPool, RandomResultsDoNotDependOnTheThreadCount) {
  const unsigned long first = 37, last = 5000;
  const std::vector<uint64_t> one = RunDrawPool(first, last, 1);
  for (unsigned long e = 0; e < first; ++e) ASSERT_EQ(one[e], 0u);
  for (unsigned long e = first; e < last; ++e) ASSERT_NE(one[e], 0u) << e;
  for (int threads : {2, 7, 64}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(RunDrawPool(first, last, threads), one);
  }
}

TEST(ThreadsPool, SeedsAreDrawnInElementOrderFromTheFirstIndex) {
  CMyRnd a, b;
  a.init_genrand(9);
  b.init_genrand(9);
  CThread_WQ wq(1000, 1300, 3, 256, 8, 3);
  wq.DrawSeeds(a);
  for (unsigned long e = 1000; e < 1300; ++e) ASSERT_EQ(wq.Seeds[e], b.RandUInt32());
  wq.Terminate();
  EXPECT_TRUE(wq.Seeds.empty());
}

TEST(ThreadsPool, PersistentPoolRunsSeveralPassesOverNewRanges) {
  // One pool for several generations: between passes the owner re-cuts the queue into items of
  // exactly 8 and draws new seeds while the workers wait. Each element is run once a pass.
  CMyRnd main;
  main.init_genrand(4);
  std::vector<int> hits(1000, 0);
  std::atomic<long> processed{0};
  CThread_WQ wq(0, 600, 6, 8, 8, 3);
  auto run = [&](const SWork& item) {
    for (unsigned long e = item.First; e < item.Last; ++e) {
      ++hits[e];
      ++processed;
    }
  };
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) {
      run(item);
      wq.FinishItem();
    }
  });
  const unsigned long sizes[] = {600, 13, 1000, 0, 5, 777};
  long want = 0;
  for (unsigned long n : sizes) {
    SCOPED_TRACE(n);
    wq.Recut(0, n, 8);
    wq.DrawSeeds(main);
    ASSERT_EQ(wq.NoItems(), (n + 7) / 8);
    for (std::size_t k = 0; k < wq.Items().size(); ++k) {
      ASSERT_EQ(wq.Items()[k].Id, static_cast<long>(k));
      ASSERT_EQ(wq.Items()[k].First, 8 * k);
    }
    // Every other pass the main thread takes items too.
    if (n % 2 == 1)
      wq.RunPass(run);
    else
      wq.RunWorkerPass(false);
    want += n;
    ASSERT_EQ(processed.load(), want);
  }
  wq.Terminate();
  for (unsigned long e = 0; e < 1000; ++e) {
    int expect = 0;
    for (unsigned long n : sizes) expect += e < n;
    ASSERT_EQ(hits[e], expect) << e;
  }
}

TEST(ThreadsPool, InitializeReusesAQueueForANewRange) {
  std::vector<int> hits(3000, 0);
  CThread_WQ wq(0, 100, 4, 256, 8, 3);
  auto body = [&] {
    SWork item;
    while (wq.GetWork(item)) {
      for (unsigned long e = item.First; e < item.Last; ++e) ++hits[e];
      wq.FinishItem();
    }
  };
  wq.StartWorkers(body);
  wq.RunWorkerPass(true);
  wq.Initialize(1000, 3000, 4, 64);
  EXPECT_EQ(wq.NoItems(), 32u);
  EXPECT_EQ(wq.NoThreads, 4);
  wq.StartWorkers(body);
  wq.RunWorkerPass(true);
  wq.Terminate();
  for (int e = 0; e < 3000; ++e) ASSERT_EQ(hits[e], (e < 100 || e >= 1000) ? 1 : 0) << e;
}

}  // namespace
