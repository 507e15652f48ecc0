// Runs with external breeding values started together in one working directory share
// "data.tmp" and "my_bv.txt" there: each must still read its own answers and end exactly as it
// does alone.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// The user's program: it waits a little before it reads "data.tmp", so that another run's
// data would have time to take its place, then answers each animal's true breeding value.
const char kProgram[] =
    "sleep 0.2\n"
    "awk 'NR == 1 { print \"ID BV\"; next } { printf \"%d %.6f\\n\", $1, $13 + $14 }' "
    "data.tmp > my_bv.txt\n";

std::string Control(const std::string& folder, const std::string& command = "sh bv.sh") {
  e2e::SmallControl c;
  c.HgSize = "60 [0] 60 [3]";
  c.Pop = "  ng = 2;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n"
          "  ebv_est = external_bv \"" + command + "\";\n  sd = ebv;\n";
  c.PopOutput = "    data;\n";
  c.Chroms = {e2e::ChrBlock()};
  std::string text = c.Text();
  text.replace(text.find("\"out\""), 5, "\"" + folder + "\"");
  return text;
}

TEST(ExternalBvRuns, RunsStartedTogetherInOneDirectoryEachEndAsAlone) {
  TempDir dir;
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("bv.sh", kProgram);
  const int kRuns = 4;
  for (int k = 0; k <= kRuns; ++k)
    dir.Write("r" + std::to_string(k) + ".prm", Control("out" + std::to_string(k)));

  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult alone =
      orvak_test::RunProgram(ORVAK_BIN, {"r0.prm"}, opt);
  ASSERT_EQ(alone.Status, 0) << alone.Err;
  auto files = [&](int k) {
    auto tree = e2e::ReadTree(dir / ("out" + std::to_string(k)));
    tree.erase("r" + std::to_string(k) + ".prm");  // the copy of the control file
    return tree;
  };
  const auto want = files(0);
  ASSERT_EQ(want.count("p_data_001.txt"), 1u);

  const orvak_test::RunResult together = orvak_test::RunProgram(
      "/bin/sh",
      {"-c", "for k in 1 2 3 4; do (\"$0\" r$k.prm > log$k 2>&1; echo $? > status$k) & done; wait",
       ORVAK_BIN},
      opt);
  ASSERT_EQ(together.Status, 0) << together.Err;
  for (int k = 1; k <= kRuns; ++k) {
    SCOPED_TRACE("run " + std::to_string(k));
    const std::string n = std::to_string(k);
    EXPECT_EQ(orvak_test::ReadFile(dir / ("status" + n)), "0\n")
        << orvak_test::ReadFile(dir / ("log" + n));
    e2e::ExpectSameFiles(files(k), want);
  }
}

TEST(ExternalBvRuns, FileSystemsWithOtherLocksExchangeAsLocally) {
  // A preloaded flock stands for the working directory's file system: a network file system
  // locks the exchange, which is open for writing; one without locks lets the run go on with
  // one warning however many exchanges it makes, and the answers are the same.
  struct Case {
    const char* what;
    const char* flock;  // ORVAK_TEST_FLOCK
    std::string warnings;  // on standard error, in this order
  };
  const Case cases[] = {
      {"network file system", "nfs", ""},
      {"no locks", "none",
       "Warning - The output folder is not locked: [out1/run.lck] could not be locked (No locks "
       "available). Make sure that no other run writes into this folder.\n"
       "Warning - The lock [external_bv.lck] is not available on this file system (No locks "
       "available); runs that share this working directory must not exchange external breeding "
       "values at the same time.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", kProgram);
    dir.Write("r0.prm", Control("out0"));
    dir.Write("r1.prm", Control("out1"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult alone = orvak_test::RunProgram(ORVAK_BIN, {"r0.prm"}, opt);
    ASSERT_EQ(alone.Status, 0) << alone.Err;
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The preloaded library comes before the sanitizer's in the list of libraries.
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/usr/bin/env",
        {"LD_PRELOAD=" ORVAK_FLOCK_SHIM, std::string("ORVAK_TEST_FLOCK=") + c.flock,
         "ASAN_OPTIONS=" + asan, ORVAK_BIN, "r1.prm"},
        opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, c.warnings);
    EXPECT_EQ(orvak_test::ReadFile(dir / "out1/p_data_001.txt"),
              orvak_test::ReadFile(dir / "out0/p_data_001.txt"));
  }
}

// The end of `text` is `tail`.
::testing::AssertionResult EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not end with \"" << tail
                                       << "\"";
}

// A command ended by a signal may have answered for part of the animals only: the run stops
// naming the command and the signal. The warning of a command that failed comes before the
// stop that its missing answer causes.
TEST(ExternalBvRuns, ACommandEndedByASignalOrWithoutAnswerStopsTheRunSayingWhy) {
  // The true breeding values of the first three animals, then the end of the command.
  const std::string part =
      "awk 'NR == 1 { print \"ID BV\"; next } NR <= 4 { printf \"%d %.6f\\n\", $1, $13 + $14 }' "
      "data.tmp > my_bv.txt\n";
  const std::string killed = "] of external_bv was ended by signal ";
  const struct {
    const char* Name;
    std::string Script;   // bv.sh
    std::string Command;  // the external_bv command
    long FileSizeLimit;
    std::string ErrTail;
  } cases[] = {
      {"killed as by the out-of-memory killer", part + "kill -9 $$\n", "sh bv.sh", 0,
       "Error - The command [sh bv.sh" + killed + "9 (Killed); its answer is not used.\n"
       "Aborted.\n"},
      // Without its default action the command's write would fail, and the command would end
      // with a status as if nothing worse had happened.
      {"beyond the file-size limit", part + "head -c 2000000 /dev/zero > big.tmp\n", "sh bv.sh",
       1000000,
       "Error - The command [sh bv.sh" + killed +
           "25 (File size limit exceeded); its answer is not used.\nAborted.\n"},
      {"a missing script", "", "sh missing.sh", 0,
       "Warning - The command [sh missing.sh] of external_bv ended with status 2.\n"
       "Error - Could not open [my_bv.txt]; No such file or directory\nAborted.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", c.Script);
    dir.Write("r.prm", Control("out", c.Command));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.FileSizeLimit = c.FileSizeLimit;
    const orvak_test::RunResult r = orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(EndsWith(r.Err, c.ErrTail));
  }
}

// A signal that ends the run while its command runs ends the command and what it started
// first, so that nothing writes into the shared working folder after the run has let the
// exchange go; SIGKILL, which no handler sees, included. The command's background program
// holds descriptor 3, the pipe that the test reads to its end: "outlived" comes through it
// when the program outlives the run by 10 s.
TEST(ExternalBvRuns, TheCommandDoesNotOutliveAKilledRun) {
  const struct {
    const char* Name;
    int Signal;
  } cases[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"KILL", SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A signal ignored here is ignored by the run too, which then goes on.
    struct sigaction here;
    sigaction(c.Signal, nullptr, &here);
    if (c.Signal != SIGKILL && here.sa_handler == SIG_IGN) continue;
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", std::string("(sleep 10; echo outlived >&3) &\nkill -") + c.Name +
                           " \"$1\"\nwait\n");
    // $PPID, expanded by the shell that runs the command, is the run.
    dir.Write("r.prm", Control("out", "sh bv.sh $PPID"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/bin/sh",
        {"-c", "{ \"$0\" r.prm > log 2>&1; echo $? > status; } 3>&1 | cat > held", ORVAK_BIN},
        opt);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(orvak_test::ReadFile(dir / "status"), std::to_string(128 + c.Signal) + "\n");
    EXPECT_EQ(orvak_test::ReadFile(dir / "held"), "");
  }
}

// A run killed by SIGKILL cannot end its command itself: the exchange stays locked until the
// command's group has been ended, so that no waiting run exchanges beside it. The command stops
// the watcher that leads its group, then kills the run: while the watcher stands still the lock
// must hold; once it goes on, it ends the group and lets the lock go. The test takes in the
// run's orphans, so that their group, with a parent outside it, is not continued by the kernel
// as an orphaned group with a stopped member would be.
TEST(ExternalBvRuns, AKilledRunsExchangeStaysLockedUntilItsCommandHasEnded) {
  TempDir dir;
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("bv.sh",
            "g=$(cut -d' ' -f5 /proc/$$/stat)\n"
            "[ \"$g\" != $$ ] || exit 3\n"  // no watcher: nothing to stop
            "echo \"$g\" > watcher\n"
            "kill -STOP \"$g\"\n"
            "kill -KILL \"$1\"\n"
            "sleep 30\n");
  dir.Write("r.prm", Control("out", "sh bv.sh $PPID"));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const orvak_test::RunResult r = orvak_test::RunProgram(
      "/bin/sh",
      {"-c",
       "\"$0\" r.prm > log 2>&1; echo $? > status\n"
       "if flock -n external_bv.lck true; then echo free; else echo held; fi > during\n"
       "kill -CONT \"$(cat watcher)\"\n"
       "if flock -w 20 external_bv.lck true; then echo free; else echo held; fi > after\n",
       ORVAK_BIN},
      opt);
  // The watcher and the command, ended by now or about to be, were handed to this process.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(orvak_test::ReadFile(dir / "status"), "137\n");
  EXPECT_EQ(orvak_test::ReadFile(dir / "during"), "held\n");
  EXPECT_EQ(orvak_test::ReadFile(dir / "after"), "free\n");
}

// The answer's text: a NUL byte would end a word unseen, and a UTF-8 byte-order mark before a
// header-less answer would hide its first pair.
TEST(ExternalBvRuns, AnswersThatWouldLoseValuesStopTheRun) {
  const struct {
    const char* Name;
    std::string Script;
    std::string ErrTail;
  } cases[] = {
      {"a NUL byte inside a word", "printf 'ID BV\\n5\\0007 2.5\\n' > my_bv.txt\n",
       "Error - Line 2 of [my_bv.txt] holds a NUL byte.\nAborted.\n"},
      {"a byte-order mark before pairs",
       "printf '\\357\\273\\2771 0.5\\n2 0.25\\n' > my_bv.txt\n",
       "Error - The first line of [my_bv.txt] is a header line and is skipped, but it reads as "
       "the breeding value of ID 1: write a header line before the first pair.\nAborted.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", c.Script);
    dir.Write("r.prm", Control("out"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(EndsWith(r.Err, c.ErrTail));
  }
}

}  // namespace
