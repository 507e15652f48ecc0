// Runs with external breeding values started together in one working directory share
// "data.tmp" and "my_bv.txt" there: each must still read its own answers and end exactly as it
// does alone.
#include <gtest/gtest.h>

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

std::string Control(const std::string& folder) {
  e2e::SmallControl c;
  c.HgSize = "60 [0] 60 [3]";
  c.Pop = "  ng = 2;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n"
          "  ebv_est = external_bv \"sh bv.sh\";\n  sd = ebv;\n";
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

}  // namespace
