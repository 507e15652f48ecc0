// The built program on small control files: the historical section of its console output, the
// refusal of a schedule without sires, and "nrep.txt" changed by the user's command.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"

namespace {

using orvak_test::RunOrvak;
using orvak_test::RunOptions;
using orvak_test::RunResult;
using orvak_test::TempDir;

std::string ControlFile(const std::string& global, const std::string& hp) {
  return global +
         "h2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n" + hp + "end_hp;\n"
         "begin_pop = \"p1\";\n  ng = 1;\n  begin_founder;\n"
         "    male [n = 5, pop = \"hp\"];\n    female [n = 10, pop = \"hp\"];\n"
         "  end_founder;\n  ls = 2;\nend_pop;\n"
         "begin_genome;\n"
         "  begin_chr = 2;\n    chrlen = 100;\n    nmloci = 40;\n    mpos = rnd;\n"
         "    nma = all 2;\n    maf = eql;\n    nqloci = 3;\n    qpos = rnd;\n"
         "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n  end_chr;\n"
         "  mmutr = 0.0001;\n"
         "end_genome;\n";
}

// A seed file in the layout of the backup: a title line and 624 words.
std::string SeedFile() {
  std::string s = "seed\n";
  unsigned long x = 12345;
  for (int i = 0; i < 624; ++i) {
    x = (x * 2654435761UL + 97) % 4294967296UL;
    s += std::to_string(x) + (i % 8 == 7 ? "\n" : " ");
  }
  return s;
}

// The console text from the historical title to the line before the population title.
std::string HistoricalSection(const std::string& out) {
  std::size_t from = out.find("Historical generations");
  std::size_t to = out.find("Population \"p1\"");
  if (from == std::string::npos || to == std::string::npos) return "";
  std::string section = out.substr(from, to - from);
  // The elapsed time at the end of the historical section may differ from run to run.
  std::size_t time = section.rfind(" 00:");
  return time == std::string::npos ? section : section.substr(0, time);
}

TEST(HistoricalRun, SameSeedGivesTheSameHistoricalOutputForAnyThreadCountAndWidth) {
  std::string first;
  struct Setting {
    int threads;
    bool wide;
  };
  for (Setting set : {Setting{1, false}, Setting{2, false}, Setting{7, false}, Setting{3, true}}) {
    const int threads = set.threads;
    SCOPED_TRACE(testing::Message() << threads << " threads" << (set.wide ? ", -16bit" : ""));
    TempDir dir;
    dir.Write("s.txt", SeedFile());
    dir.Write("run.prm", ControlFile("seed = \"s.txt\";\nnthread = " + std::to_string(threads) +
                                         ";\nnrep = 1;\n",
                                     "  hg_size = 60 [0] 40 [15] 50 [20];\n  nmfhg = 20;\n"));
    RunOptions opt;
    opt.WorkDir = dir.Path();
    RunResult r = set.wide ? RunOrvak({"-o", "-16bit", "run.prm"}, opt)
                           : RunOrvak({"-o", "run.prm"}, opt);
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string section = HistoricalSection(r.Out);
    ASSERT_NE(section, "");
    EXPECT_NE(section.find("\n 3           56       18       38"), std::string::npos) << section;
    EXPECT_NE(section.find("\n*15          40       13       27"), std::string::npos) << section;
    EXPECT_NE(section.find("\n*20          50       16       34"), std::string::npos) << section;
    if (first.empty())
      first = section;
    else
      EXPECT_EQ(section, first);
  }
}

TEST(HistoricalRun, RefusesAGenerationWithoutMalesBeforeAnyReplicate) {
  TempDir dir;
  dir.Write("run.prm", ControlFile("nrep = 1;\n", "  hg_size = 100 [0] 10 [50];\n  nmfhg = 5;\n"));
  RunOptions opt;
  opt.WorkDir = dir.Path();
  RunResult r = RunOrvak({"-o", "run.prm"}, opt);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("Historical generation 45 has no males, so generation 46 would have no "
                       "sire.\nRaise 'nmfhg' or the sizes in 'hg_size'.\n"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Out.find("Replicate"), std::string::npos);
}

TEST(HistoricalRun, NRepLoweredBelowTheReplicatesRunEndsAfterTheCurrentOne) {
  TempDir dir;
  dir.Write("adjust.sh", "if [ \"$1\" -ge 3 ]; then echo 2 > r_run/nrep.txt; fi\n");
  dir.Write("run.prm", ControlFile("nrep = 10;\nsystem = \"sh adjust.sh\" / nrep;\n",
                                   "  hg_size = 30 [0] 30 [3];\n"));
  RunOptions opt;
  opt.WorkDir = dir.Path();
  RunResult r = RunOrvak({"-o", "run.prm"}, opt);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Replicate   3"), std::string::npos);
  EXPECT_EQ(r.Out.find("Replicate   4"), std::string::npos);
  EXPECT_NE(r.Out.find("System command : sh adjust.sh 3\n"), std::string::npos);
  EXPECT_NE(r.Err.find("The number of replicates is adjusted to 2 from 10 by the user.\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("Completed (1 warnings!)."), std::string::npos) << r.Out;
}

}  // namespace
