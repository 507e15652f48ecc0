// Runs with external breeding values started together in one working directory share
// "data.tmp" and "my_bv.txt" there: each must still read its own answers and end exactly as it
// does alone.
#include <gtest/gtest.h>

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

}  // namespace
