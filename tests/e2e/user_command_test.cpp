// The user's `system` command starts with the run's console and nothing else of the run: the
// report, the data files, the control and seed files and the locks stay with the run. Its
// signals take the actions they take under a shell.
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

// The command gets SIGPIPE and SIGXFSZ at their default actions, as from a shell, whatever the
// run does with them: a program of it that writes past the file-size limit, or into a pipe
// whose reader has left, ends by the signal ("st" holds the status its shell saw). The run
// itself still meets the limit with a failed write: with attach_rep its genotype file (about
// 480 kB a replicate) passes the limit in replicate 2, after the command.
TEST(UserCommand, GetsTheDefaultActionsOfPipeAndFileSizeSignals) {
  const struct {
    const char* what;
    std::string script;
    std::string status;  // 128 + the signal
  } cases[] = {
      {"a write past the file-size limit", "head -c 2000000 /dev/zero > big\necho $? > st\n",
       "153\n"},
      {"a write into a pipe whose reader has left", "(yes; echo $? > st) | head -n 1 > h\n",
       "141\n"},
  };
  e2e::SmallControl c;
  c.Reps = 2;
  c.HgSize = "60 [0] 60 [3]";
  c.PopOutput = "    genotype;\n";
  c.Chroms = {e2e::ChrBlock({{"nmloci", "nmloci = 10000;"}})};
  c.Output = "  attach_rep;\n";
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(7));
    dir.Write("cmd.sh", k.script);
    dir.Write("run.prm", "system = \"sh cmd.sh\";\n" + c.Text());
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.FileSizeLimit = 700000;
    const orvak_test::RunResult r = orvak_test::RunOrvak({"run.prm"}, opt);
    EXPECT_EQ(orvak_test::ReadFile(dir / "st"), k.status);
    EXPECT_EQ(r.Status, 1);
    const std::string stop = "Error - Could not write [out/p_mrk.txt]; File too large\nAborted.\n";
    EXPECT_TRUE(r.Err.size() >= stop.size() &&
                r.Err.compare(r.Err.size() - stop.size(), stop.size(), stop) == 0)
        << r.Err;
  }
}

}  // namespace
