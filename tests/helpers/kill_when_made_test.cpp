// A program run by the tests can have the test kill it, a process the test started, by making a
// file: so a command of the run never signals a process it found, such as its parent.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/run_binary.h"

using namespace orvak_test;

namespace {

TEST(KillWhenMade, TheChildIsKilledOnceTheFileIsThereAndTheFileRemoved) {
  TempDir dir;
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.KillWhenMade = "kill.me";
  // The child's child keeps the output pipe until the file is gone.
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunProgram(
      "/bin/sh", {"-c", "(while [ -e kill.me ]; do sleep 0.05; done) &\n"
                        "touch kill.me\nexec sleep 10"},
      opt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r.Status, 128 + 9);
  EXPECT_FALSE(FileExists(dir / "kill.me"));
}

}  // namespace
