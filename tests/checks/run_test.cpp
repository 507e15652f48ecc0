// Whole runs of the built program: breeding values from a user script at every generation, the
// same exchange for both allele widths and any thread count, the fixed-litter notes, and a
// control file whose checks fail.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace checks_test {
namespace {

const std::string kGenome =
    "begin_genome;\n  begin_chr = 1;\n    chrlen = 100;\n    nmloci = 20;\n    mpos = rnd;\n"
    "    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
    "    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";

std::string Control(const std::string& pop) {
  return "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\nbegin_hp;\n  hg_size = 60 [0] 60 [5];\n"
         "end_hp;\n" +
         pop + kGenome + "begin_output;\n  output_folder = \"out\";\nend_output;\n";
}

// The lines of `text` that contain `piece`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& piece) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.find(piece) != std::string::npos) out.push_back(l);
  return out;
}

// What a run with the breeding-value script left behind.
struct SScriptRun {
  orvak_test::RunResult Result;
  std::string Calls;   // the script's log: the line count of every data file it saw
  std::string Data;    // the last data file
  std::string Report;
};

// A script that logs the size of every data file it sees and answers ID / 10 for every animal.
const std::string kScript =
    "wc -l < data.tmp >> calls.log\n"
    "awk 'NR == 1 { print \"id ebv\" } NR > 1 { print $1, $1 / 10 }' data.tmp > my_bv.txt\n";

// Runs a population of ng generations whose EBVs come from `script`; `globals` go in front of
// the file.
SScriptRun RunWithScript(const std::vector<std::string>& options, const std::string& globals,
                         const std::string& script = kScript, int ng = 2) {
  orvak_test::TempDir dir;
  dir.Write("bv.sh", script);
  dir.Write("seed.txt",
            orvak_test::ReadFile(std::string(ORVAK_SOURCE_DIR) + "/tests/golden/seed.txt"));
  dir.Write("run.prm", globals + "seed = \"seed.txt\";\n" +
                           Control("begin_pop = \"p1\";\n  ng = " + std::to_string(ng) +
                                   ";\n  begin_founder;\n"
                                   "    male [n = 4, pop = \"hp\"];\n"
                                   "    female [n = 8, pop = \"hp\"];\n"
                                   "  end_founder;\n  ls = 2;\n  pmp = 0.5 /fix_litter;\n"
                                   "  sd = ebv;\n  ebv_est = external_bv \"sh ./bv.sh\";\n"
                                   "end_pop;\n"));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  std::vector<std::string> args = options;
  args.push_back("run.prm");
  SScriptRun run;
  run.Result = orvak_test::RunOrvak(args, opt);
  if (orvak_test::FileExists(dir / "calls.log"))
    run.Calls = orvak_test::ReadFile(dir / "calls.log");
  if (orvak_test::FileExists(dir / "data.tmp")) run.Data = orvak_test::ReadFile(dir / "data.tmp");
  if (orvak_test::FileExists(dir / "out/report.txt"))
    run.Report = orvak_test::ReadFile(dir / "out/report.txt");
  return run;
}

TEST(Run, UserScriptAnswersEveryGenerationAndItsValuesComeBack) {
  const SScriptRun run = RunWithScript({"-o"}, "");
  const orvak_test::RunResult& r = run.Result;
  ASSERT_EQ(r.Status, 0) << r.Err;

  // Founders, then each of the two generations of 16 newborns.
  EXPECT_EQ(run.Calls, "13\n29\n45\n");
  const auto progress = LinesWith(r.Out, ", my_bv ");
  ASSERT_EQ(progress.size(), 3u) << r.Out;
  EXPECT_NE(progress[0].find(", my_bv 12 rec"), std::string::npos) << progress[0];
  EXPECT_NE(progress[1].find(", my_bv 28 rec"), std::string::npos) << progress[1];
  EXPECT_NE(progress[2].find(", my_bv 44 rec"), std::string::npos) << progress[2];

  // The last data file: the answers of earlier calls are the animals' current EBVs; the
  // newborns being evaluated are flagged P and still carry the 0 they were born with.
  std::istringstream data(run.Data);
  std::string line;
  std::getline(data, line);
  int newborns = 0, rows = 0;
  while (std::getline(data, line)) {
    std::istringstream f(line);
    int id = 0;
    std::string sire, dam, flag, rest, ebv;
    f >> id >> sire >> dam >> flag;
    while (f >> rest) ebv = rest;
    char want[32];
    std::snprintf(want, sizeof want, "%+f", id > 28 ? 0.0 : id / 10.0);
    EXPECT_EQ(ebv, want) << line;
    if (flag == "P") ++newborns;
    ++rows;
  }
  EXPECT_EQ(rows, 44);
  EXPECT_EQ(newborns, 16);

  // The fixed-litter note of the checks, on the console and in the report.
  const std::string note =
      "Info - Proportion of male progeny has been fixed within litters\n"
      "Litter size  2:     1 male(s)     1 female(s)\n\n";
  EXPECT_NE(r.Out.find(note), std::string::npos);
  EXPECT_NE(run.Report.find(note), std::string::npos);
}

TEST(Run, TheExchangeIsTheSameForBothWidthsAndAnyThreadCount) {
  const SScriptRun first = RunWithScript({"-o"}, "nthread = 1;\n");
  ASSERT_EQ(first.Result.Status, 0) << first.Result.Err;
  ASSERT_EQ(first.Calls, "13\n29\n45\n");
  const struct {
    std::vector<std::string> Options;
    const char* Globals;
  } others[] = {{{"-o"}, "nthread = 3;\n"}, {{"-o", "-16bit"}, "nthread = 1;\n"},
                {{"-16bit", "-o"}, "nthread = 4;\n"}};
  for (const auto& o : others) {
    SCOPED_TRACE(testing::Message() << o.Options.back() << " " << o.Globals);
    const SScriptRun run = RunWithScript(o.Options, o.Globals);
    ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
    EXPECT_EQ(run.Calls, first.Calls);
    EXPECT_EQ(run.Data, first.Data);
  }
}

// Exchanges at the edges: a population without generations after its founders, and a script
// that fails after answering. The run completes; a failure is warned and counted.
TEST(Run, ExchangesAtTheEdgesComplete) {
  const struct {
    const char* What;
    std::string Script;
    int Ng;
    const char* Calls;
    std::string Warnings;  // standard error
    const char* Ending;
  } cases[] = {
      {"no generation 1 to flag parents for", kScript, 0, "13\n", "", "Completed normally.\n"},
      {"a script that exits with status 3", kScript + "exit 3\n", 1, "13\n29\n",
       "Warning - The command [sh ./bv.sh] of external_bv ended with status 3.\n"
       "Warning - The command [sh ./bv.sh] of external_bv ended with status 3.\n",
       "Completed (2 warnings!).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const SScriptRun run = RunWithScript({"-o"}, "", c.Script, c.Ng);
    EXPECT_EQ(run.Result.Status, 0) << run.Result.Err;
    if (run.Result.Status != 0) continue;
    EXPECT_EQ(run.Calls, c.Calls);
    EXPECT_EQ(run.Result.Err, c.Warnings);
    const std::string& out = run.Result.Out;
    ASSERT_GE(out.size(), std::string(c.Ending).size());
    EXPECT_EQ(out.substr(out.size() - std::string(c.Ending).size()), c.Ending) << out;
    // The answers are read as they came, failure or not.
    EXPECT_EQ(LinesWith(out, ", my_bv ").size(), std::string(c.Calls).size() / 3) << out;
  }
}

TEST(Run, FailedChecksStopBeforeTheRunWithEveryError) {
  orvak_test::TempDir dir;
  dir.Write("run.prm", Control("begin_pop = \"p1\";\n  ng = 2;\n  begin_founder;\n"
                               "    male [n = 9, pop = \"hp\"];\n"
                               "    female [n = 8, pop = \"hp\"];\n"
                               "  end_founder;\n  ls = 2;\n  cd = ebv;\nend_pop;\n"));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult r = orvak_test::RunOrvak({"-o", "run.prm"}, opt);
  EXPECT_EQ(r.Status, 1);
  const std::string errors =
      "Warning - Pop \"p1\" G1: Sires do not have equal number of mates\n"
      "Error - Pop \"p1\" G1: Number of sires is larger than number of dams\n"
      "Warning - Pop \"p1\" G2: Sires do not have equal number of mates\n"
      "Error - Pop \"p1\" G2: Number of sires is larger than number of dams\n"
      "Error - Pop \"p1\": EBV estimation method is not specified\n"
      "Error - Error(s) detected in the control file!\n";
  EXPECT_EQ(r.Err.rfind(errors, 0), 0u) << r.Err;
  // The checks stop the run before the output folder is prepared: no report, no run.
  EXPECT_FALSE(orvak_test::FileExists(dir / "out/report.txt"));
  EXPECT_EQ(r.Out.find("Replicate"), std::string::npos);
}

}  // namespace
}  // namespace checks_test
