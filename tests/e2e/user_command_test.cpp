// The user's `system` command starts with the run's console and nothing else of the run: the
// report, the data files, the control and seed files and the locks stay with the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

TEST(UserCommand, InheritsNoneOfTheRunsFiles) {
  e2e::SmallControl c;
  c.HgSize = "60 [0] 60 [3]";
  c.Pop = "  ng = 1;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n";
  c.PopOutput = "    data;\n    stat;\n";
  c.Chroms = {e2e::ChrBlock()};
  const std::string control = "system = \"ls -l /proc/self/fd/ > fds.txt\";\n" + c.Text();
  TempDir dir;
  const e2e::Run run = e2e::RunControl(dir, "run.prm", control, e2e::SeedFileText(7), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
  const std::string fds = orvak_test::ReadFile(dir / "fds.txt");
  ASSERT_NE(fds.find("/proc/"), std::string::npos) << fds;  // ls's own look at the folder
  std::istringstream lines(fds);
  std::string line;
  while (std::getline(lines, line)) {
    // Every file of the temporary folder but the listing itself belongs to the run.
    if (line.find(dir.Path()) == std::string::npos || line.find("/fds.txt") != std::string::npos)
      continue;
    ADD_FAILURE() << "the command inherited: " << line;
  }
}

}  // namespace
