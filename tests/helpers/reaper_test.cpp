// The reaper ends whatever the program it runs leaves running, in whatever session or process
// group, once the program and its leftovers have had their time: nothing a test starts through
// it outlives the test, and no process it ends is another's.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/run_binary.h"

using namespace orvak_test;
using std::string;

namespace {

TEST(Reaper, EndsWhatTheProgramLeavesAndEndsWithItsStatus) {
  const struct {
    const char* what;
    const char* script;
    int status;
    const char* err;
  } cases[] = {
      {"nothing left", "sleep 0.2 & wait\nexit 3", 3, ""},
      {"killed by a signal", "kill -KILL $$", 128 + 9, ""},
      // Each leftover holds the test's output pipe: a live one would keep this run from ending.
      {"a program in a session of its own", "setsid sh -c 'exec sleep 30' &\nexit 3", 3,
       "reaper: ended 1 process left at the time limit\n"},
      {"an orphan of an orphan", "sh -c '(exec sleep 30) & exec sleep 30' &\nexit 0", 0,
       "reaper: ended 2 processes left at the time limit\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions opt;
    opt.TimeoutSeconds = 20;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunProgram(ORVAK_REAPER, {"1", "/bin/sh", "-c", c.script}, opt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Err, c.err);
  }
}

}  // namespace
