// The block pool's passes: every block runs once a pass, each thread works its own run of
// blocks first and then takes the blocks left in the others'.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "breeding/block_pool.h"

// Block 4 opens the second thread's run of four blocks and waits in its pass until every
// other block of the pass has run: the rest of that run must be taken by the other threads.
// A pool that left a run to its own thread would wait for ever (here: until the bound).
TEST(BlupParallel, ABlockHeldUpDoesNotHoldUpTheRestOfItsRun) {
  constexpr int kBlocks = 16, kSize = 8, kHeld = 4;
  CBlockPool pool(kBlocks * kSize, 4, kSize, 1);
  ASSERT_EQ(pool.NoBlocks(), kBlocks);
  for (int pass = 0; pass < 20; ++pass) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> runs(kBlocks, 0);
    int others = 0;
    bool released = true;
    pool.Run([&](int block, int first, int last) {
      std::unique_lock<std::mutex> lock(m);
      ++runs[block];
      EXPECT_EQ(first, block * kSize);
      EXPECT_EQ(last, first + kSize);
      if (block != kHeld) {
        if (++others == kBlocks - 1) cv.notify_all();
        return;
      }
      released = cv.wait_for(lock, std::chrono::seconds(60),
                             [&] { return others == kBlocks - 1; });
    });
    EXPECT_TRUE(released) << "the rest of the held block's run waited for it";
    EXPECT_EQ(runs, std::vector<int>(kBlocks, 1));
  }
}

// The manual: BLUP takes one thread for each 32,768 equations, up to the threads it may use.
TEST(BlupParallel, APoolTakesAThreadForEach32768Equations) {
  const struct {
    int n, threads, want;
  } cases[] = {
      {32767, 7, 1}, {65535, 7, 1}, {65536, 7, 2}, {7 * 32768, 7, 7},
      {100 * 32768, 7, 7}, {100 * 32768, 3, 3}, {100 * 32768, 1, 1}, {0, 7, 1},
  };
  for (const auto& c : cases) {
    CBlockPool pool(c.n, c.threads);
    EXPECT_EQ(pool.NoThreads(), c.want) << c.n << " equations, " << c.threads << " threads";
  }
}

// The manual: a solve takes the run's nthread, fewer when fewer CPUs are free, one at the least.
TEST(BlupParallel, ASolveTakesNthreadOrTheFreeCpusWhicheverIsFewer) {
  const struct {
    int nthread, freeCpus, want;
  } cases[] = {
      {7, 8, 7}, {1, 8, 1}, {3, 64, 3}, {7, 2, 2}, {7, 0, 1}, {7, -5, 1}, {4, 4, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CBlockPool::ThreadsFor(c.nthread, c.freeCpus), c.want)
        << "nthread = " << c.nthread << ", " << c.freeCpus << " free CPUs";
}
