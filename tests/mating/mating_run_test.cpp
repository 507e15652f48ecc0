// Whole runs with the coancestry and assortative mating designs: the progress lines of the
// annealed generations (console only), dams spread over the sires by assortative mating, and
// the same pedigree for any thread count and for 16-bit allele codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace mating_test {
namespace {

using orvak_test::ReadFile;
using orvak_test::RunOrvak;
using orvak_test::RunOptions;
using orvak_test::TempDir;

std::string Control(int threads) {
  return "seed = \"seed.txt\";\n"
         "nthread = " + std::to_string(threads) + ";\n"
         "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = 100 [0] 100 [10];\nend_hp;\n"
         "begin_pop = \"pa\";\n  ng = 2;\n  begin_founder;\n"
         "    male [n = 4, pop = \"hp\"];\n    female [n = 10, pop = \"hp\"];\n  end_founder;\n"
         "  ls = 1;\n  md = n_assort / tbv;\nend_pop;\n"
         "begin_pop = \"pmin\";\n  ng = 3;\n  begin_founder;\n"
         "    male [n = 10, pop = \"hp\"];\n    female [n = 20, pop = \"hp\"];\n  end_founder;\n"
         "  ls = 2;\n  md = minf;\nend_pop;\n"
         "begin_pop = \"pmax\";\n  ng = 2;\n  begin_founder;\n"
         "    male [n = 10, pop = \"hp\"];\n    female [n = 20, pop = \"hp\"];\n  end_founder;\n"
         "  ls = 2;\n  md = maxf cped;\nend_pop;\n"
         "begin_genome;\n  begin_chr = 1;\n    chrlen = 100;\n    nmloci = 20;\n    mpos = rnd;\n"
         "    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
         "    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";
}

struct SRun {
  orvak_test::RunResult Result;
  std::string Pedigree, Report;
};

SRun RunMating(int threads, bool wide) {
  TempDir dir;
  dir.Write("seed.txt", ReadFile(std::string(ORVAK_SOURCE_DIR) + "/tests/golden/seed.txt"));
  dir.Write("m.prm", Control(threads));
  RunOptions opt;
  opt.WorkDir = dir.Path();
  std::vector<std::string> args = {"-o"};
  if (wide) args.push_back("-16bit");
  args.push_back("m.prm");
  SRun r;
  r.Result = RunOrvak(args, opt);
  r.Pedigree = ReadFile(dir / "r_m/pedigree_001.txt");
  r.Report = ReadFile(dir / "r_m/report.txt");
  return r;
}

// Lines of `text` starting with `prefix`.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

TEST(MatingRun, AnnealedAndAssortativeGenerations) {
  const SRun r = RunMating(3, false);
  ASSERT_EQ(r.Result.Status, 0) << r.Result.Err;

  // Generation lines: pa's two plain, pmin's three and pmax's two continued by the annealing.
  const std::vector<std::string> want = {
      "G1     Size=10     ",
      "G2     Size=10     ",
      "G1     Size=40     , Mating: optimized",
      "G2     Size=40     , Mating: optimized",
      "G3     Size=40     , Mating: optimized",
      "G1     Size=40     , Mating: optimized",
      "G2     Size=40     , Mating: optimized",
  };
  std::vector<std::string> got;
  for (const char* g : {"G1 ", "G2 ", "G3 "})
    for (const std::string& l : Lines(r.Result.Out, g)) got.push_back(l);
  std::sort(got.begin(), got.end());
  std::vector<std::string> sortedWant = want;
  std::sort(sortedWant.begin(), sortedWant.end());
  EXPECT_EQ(got, sortedWant) << r.Result.Out;
  EXPECT_EQ(r.Report.find("Mating:"), std::string::npos) << "progress text reached the report";

  // pa's founders are chosen first: identifiers 1-4 (sires) and 5-14 (dams); its first
  // generation is the first ten animals sired by them. Ten dams over four sires: two sires get
  // three dams and two get two, each dam once.
  std::map<int, int> perSire, perDam;
  std::istringstream in(r.Pedigree);
  std::string header;
  std::getline(in, header);
  int id, sire, dam, taken = 0;
  std::string sex;
  while (taken < 10 && in >> id >> sire >> dam >> sex)
    if (sire >= 1 && sire <= 4) {
      ++taken;
      ++perSire[sire];
      ++perDam[dam];
    }
  std::multiset<int> counts;
  for (const auto& s : perSire) {
    EXPECT_TRUE(s.first >= 1 && s.first <= 4) << s.first;
    counts.insert(s.second);
  }
  EXPECT_EQ(counts, (std::multiset<int>{2, 2, 3, 3}));
  EXPECT_EQ(perDam.size(), 10u);
  for (const auto& d : perDam)
    EXPECT_TRUE(d.first >= 5 && d.first <= 14 && d.second == 1) << d.first;
}

TEST(MatingRun, SamePedigreeForAnyThreadCountAndWidth) {
  const SRun one = RunMating(1, false);
  ASSERT_EQ(one.Result.Status, 0) << one.Result.Err;
  ASSERT_FALSE(one.Pedigree.empty());
  for (const auto& c : {std::make_pair(4, false), std::make_pair(2, true)}) {
    SCOPED_TRACE(testing::Message() << c.first << " threads" << (c.second ? ", 16-bit" : ""));
    const SRun other = RunMating(c.first, c.second);
    ASSERT_EQ(other.Result.Status, 0) << other.Result.Err;
    EXPECT_EQ(other.Pedigree, one.Pedigree);
  }
}

}  // namespace
}  // namespace mating_test
