// Failures inside a pool reach the main thread: a worker's exception is thrown there once, after
// every worker has ended, the other workers stop at their next item, the failure of the lowest
// item is the one thrown whatever the timing, and a thread that cannot be started ends the pool
// with CThreadStartFailed.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/run_stop.h"
#include "system/work_queue.h"

namespace {

enum class Kind { BadAlloc, Runtime, OwnMessage };

[[noreturn]] void Raise(Kind kind) {
  switch (kind) {
    case Kind::BadAlloc: throw std::bad_alloc();
    case Kind::Runtime: throw std::runtime_error("worker failed");
    case Kind::OwnMessage: throw CAllocFailed("(AllocRecChr) - Allocation failed!\n");
  }
  throw std::logic_error("unreachable");
}

// Runs `call` and returns what it threw: "" when nothing, else the kind and its text.
template <class F>
std::string Thrown(F call) {
  try {
    call();
  } catch (const CAllocFailed& e) {
    return std::string("CAllocFailed: ") + e.what();
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (const std::exception& e) {
    return std::string("exception: ") + e.what();
  }
  return "";
}

const char* Expected(Kind kind) {
  switch (kind) {
    case Kind::BadAlloc: return "bad_alloc";
    case Kind::Runtime: return "exception: worker failed";
    case Kind::OwnMessage: return "CAllocFailed: (AllocRecChr) - Allocation failed!\n";
  }
  return "";
}

constexpr unsigned long kElements = 4000;  // items of 8: 500 items

struct FailureCase {
  const char* what;
  Kind kind;
  bool everyWorker;  // every worker throws at its first element, else only element 40 does
};
const FailureCase kFailures[] = {
    {"bad_alloc in one worker", Kind::BadAlloc, false},
    {"runtime_error in one worker", Kind::Runtime, false},
    {"allocation with its own message", Kind::OwnMessage, false},
    {"bad_alloc in every worker at once", Kind::BadAlloc, true},
    {"runtime_error in every worker at once", Kind::Runtime, true},
};

TEST(WorkQueue, WorkerExceptionIsThrownOnceAfterTheJoin) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.what);
    CThread_WQ wq(0, kElements, 4, 8, 8, 3);
    ASSERT_EQ(wq.NoThreads, 4);
    std::atomic<unsigned long> done{0};
    std::atomic<int> threw{0}, returned{0};
    wq.StartWorkers([&] {
      SWork item;
      bool first = true;
      while (wq.GetWork(item)) {
        for (unsigned long e = item.First; e < item.Last; ++e) {
          if ((c.everyWorker && first) || (!c.everyWorker && e == 40)) {
            ++threw;
            Raise(c.kind);
          }
          first = false;
          ++done;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        wq.FinishItem();
      }
      ++returned;
    });
    EXPECT_EQ(Thrown([&] { wq.RunWorkerPass(true); }), Expected(c.kind));
    // Every worker has ended: the ones that did not throw returned from their body.
    EXPECT_TRUE(wq.Threads.empty());
    EXPECT_EQ(threw.load() + returned.load(), 4);
    if (!c.everyWorker) {
      EXPECT_EQ(threw.load(), 1);
    }
    // The others stopped at their next item instead of finishing the range.
    const unsigned long after = done.load();
    EXPECT_LT(after, kElements / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(done.load(), after);
    // Thrown once: ending the pool again throws nothing.
    EXPECT_EQ(Thrown([&] { wq.Terminate(); }), "");
  }
}

TEST(WorkQueue, FailureInALaterPassOfAPersistentPoolEndsThePool) {
  CThread_WQ wq(0, 64, 3, 8, 8, 3);
  std::atomic<int> pass{0};
  std::atomic<int> returned{0};
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) {
      if (pass.load() == 2 && item.Id == 3) throw std::bad_alloc();
      wq.FinishItem();
    }
    ++returned;
  });
  pass = 1;
  EXPECT_EQ(Thrown([&] { wq.RunWorkerPass(false); }), "");
  wq.Recut(0, 80, 8);
  pass = 2;
  EXPECT_EQ(Thrown([&] { wq.RunWorkerPass(false); }), "bad_alloc");
  EXPECT_EQ(returned.load(), 2);
  EXPECT_EQ(Thrown([&] { wq.Terminate(); }), "");
}

TEST(WorkQueue, MainThreadFailureInAPassIsThrownAfterTheWorkersEnded) {
  CThread_WQ wq(0, 64, 3, 8, 8, 3);
  std::atomic<int> running{0};
  std::atomic<int> returned{0};
  auto run = [&](const SWork&) {
    ++running;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --running;
  };
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) {
      run(item);
      wq.FinishItem();
    }
    ++returned;
  });
  EXPECT_EQ(Thrown([&] { wq.RunPass(run); }), "");
  EXPECT_EQ(Thrown([&] {
              wq.RunPass([&](const SWork&) { Raise(Kind::Runtime); });
            }),
            Expected(Kind::Runtime));
  EXPECT_EQ(returned.load(), 3);
  EXPECT_EQ(running.load(), 0);
  EXPECT_EQ(Thrown([&] { wq.Terminate(); }), "");
}

TEST(WorkQueue, FailureAfterTheLastItemIsThrownOnce) {
  // A body that fails while adding its partial sums, after the pass has ended.
  CThread_WQ wq(0, 100, 2, 8, 8, 3);
  wq.StartWorkers([&] {
    SWork item;
    while (wq.GetWork(item)) wq.FinishItem();
    throw std::runtime_error("partial sums");
  });
  // Thrown once: by the pass when the failure comes before the main thread wakes, else by
  // Terminate.
  const std::string pass = Thrown([&] { wq.RunWorkerPass(true); });
  const std::string end = Thrown([&] { wq.Terminate(); });
  EXPECT_EQ(pass + end, "exception: partial sums");
  EXPECT_EQ(Thrown([&] { wq.Terminate(); }), "");
}

// A body whose copy for the third thread fails as a thread start that the system refuses
// does. It is handed over as a temporary, so StartWorkers' parameter is the original, which it
// copies once per thread; the copies that thread starts make of those are not counted.
struct StartBudget {
  int left;
  std::atomic<int> ran{0};
  std::atomic<int> returned{0};
};

class FailingStart {
 public:
  FailingStart(CThread_WQ* wq, StartBudget* budget) : wq_(wq), budget_(budget), original_(true) {}
  FailingStart(const FailingStart& other)
      : wq_(other.wq_), budget_(other.budget_), original_(false) {
    if (other.original_ && budget_->left-- == 0)
      throw boost::thread_resource_error(EAGAIN, "boost::thread_resource_error");
  }
  void operator()() const {
    ++budget_->ran;
    SWork item;
    while (wq_->GetWork(item)) wq_->FinishItem();
    ++budget_->returned;
  }

 private:
  CThread_WQ* wq_;
  StartBudget* budget_;
  bool original_;
};

TEST(WorkQueue, ThreadThatCannotStartEndsThePool) {
  CThread_WQ wq(0, 1000, 4, 8, 8, 3);
  StartBudget budget{2};
  try {
    wq.StartWorkers(FailingStart(&wq, &budget));
    FAIL() << "the third start must fail";
  } catch (const CThreadStartFailed& e) {
    EXPECT_EQ(e.Threads(), 4);
    EXPECT_STREQ(e.Reason(), "Resource temporarily unavailable");
  }
  // The two workers that started were ended and joined before the throw.
  EXPECT_TRUE(wq.Threads.empty());
  EXPECT_EQ(budget.ran.load(), 2);
  EXPECT_EQ(budget.returned.load(), 2);
}

TEST(WorkQueue, RunOnThreadsThrowsTheFirstFailureAfterEveryThreadEnded) {
  for (Kind kind : {Kind::BadAlloc, Kind::Runtime}) {
    std::atomic<int> finished{0};
    const std::string got = Thrown([&] {
      RunOnThreads(4, [&](int s) {
        if (s == 1) Raise(kind);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++finished;
      });
    });
    EXPECT_EQ(got, Expected(kind));
    EXPECT_EQ(finished.load(), 3);  // the others ran to their end before the throw
  }
}

// Two items fail: item 3 late (after 30 ms), item 6 at once. Items are handed out in order and
// every item handed out runs to its end, so item 3's failure is always there to be reported,
// on any number of threads, by each way of running a pass.
TEST(WorkQueue, TheFailureOfTheLowestItemIsReported) {
  enum class Way { Pass, MainThreadToo, Slices };
  const struct {
    const char* what;
    Way way;
  } ways[] = {{"RunWorkerPass", Way::Pass},
              {"RunPass", Way::MainThreadToo},
              {"RunOnThreads", Way::Slices}};
  auto fail = [](unsigned long unit) {
    if (unit == 3) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      throw std::runtime_error("unit 3");
    }
    if (unit == 6) throw std::runtime_error("unit 6");
  };
  for (const auto& w : ways) {
    for (int threads : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << w.what << " on " << threads << " threads");
      const std::string got = Thrown([&] {
        if (w.way == Way::Slices) {
          RunOnThreads(8, [&](int s) { fail(static_cast<unsigned long>(s)); });
          return;
        }
        CThread_WQ wq(0, 80, threads, 8, 8, 3);  // ten items of 8
        auto body = [&] {
          SWork item;
          while (wq.GetWork(item)) {
            fail(static_cast<unsigned long>(item.Id));
            wq.FinishItem();
          }
        };
        wq.StartWorkers(body);
        if (w.way == Way::Pass)
          wq.RunWorkerPass(true);
        else
          wq.RunPass([&](const SWork& item) { fail(static_cast<unsigned long>(item.Id)); });
        wq.Terminate();
      });
      EXPECT_EQ(got, "exception: unit 3");
    }
  }
}

}  // namespace
