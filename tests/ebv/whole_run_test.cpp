// Whole runs of the binary with breeding values estimated: the BLUP progress text, the
// accuracy row of the statistics file, and byte-identical results whatever the thread count
// and allele width.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

using orvak_test::ReadFile;
using orvak_test::RunOrvak;
using orvak_test::TempDir;

namespace {

std::string Control(const std::string& ebv, const std::string& global) {
  return global + R"(nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 100 [0] 100 [10];
end_hp;

begin_pop = "p1";
  ng = 3;
  begin_founder;
    male [n = 10, pop = "hp"];
    female [n = 20, pop = "hp"];
  end_founder;
  ls = 2;
  )" + ebv + R"(
  sd = ebv;
  begin_popoutput;
    stat;
  end_popoutput;
end_pop;

begin_genome;
  begin_chr = 1;
    chrlen = 100;
    nmloci = 20;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 4;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;
)";
}

struct SRun {
  orvak_test::RunResult Result;
  std::string Stat, Pedigree, Seed;
};

SRun RunIn(const TempDir& dir, const std::string& control, const std::vector<std::string>& opts) {
  dir.Write("ebv.prm", control);
  orvak_test::RunOptions o;
  o.WorkDir = dir.Path();
  std::vector<std::string> args = opts;
  args.push_back("-o");
  args.push_back("ebv.prm");
  SRun r;
  r.Result = RunOrvak(args, o);
  r.Stat = ReadFile(dir / "r_ebv/p1_stat_001.txt");
  r.Pedigree = ReadFile(dir / "r_ebv/pedigree_001.txt");
  r.Seed = ReadFile(dir / "r_ebv/seed");
  return r;
}

// The progress lines of the population's generations, as printed.
std::vector<std::string> ProgressLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind("G", 0) == 0 && l.find("Size=") != std::string::npos) lines.push_back(l);
  return lines;
}

// First column after the generation label of the accuracy table, generations 0 .. n-1.
std::vector<double> AccuracyColumn(const std::string& stat, int n) {
  std::vector<double> acc;
  const std::size_t at = stat.find("r(EBV,TBV)");
  if (at == std::string::npos) return acc;
  std::istringstream in(stat.substr(stat.find('\n', at) + 1));
  for (int g = 0; g < n; ++g) {
    int gen;
    double a;
    if (!(in >> gen >> a) || gen != g) break;
    acc.push_back(a);
    std::string rest;
    std::getline(in, rest);
  }
  return acc;
}

}  // namespace

TEST(WholeRun, BlupPrintsItsIterationsOnEveryGenerationLine) {
  TempDir dir;
  const SRun run = RunIn(dir, Control("ebv_est = blup / pa;", ""), {});
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
  const std::vector<std::string> lines = ProgressLines(run.Result.Out);
  ASSERT_EQ(lines.size(), 4u) << run.Result.Out;
  EXPECT_EQ(lines[0], "G0     Size=30     ");
  const std::regex blup("G[123]     Size=40     , BLUP: converged [0-9 ]{4}");
  for (int g = 1; g <= 3; ++g) EXPECT_TRUE(std::regex_match(lines[g], blup)) << lines[g];
  EXPECT_EQ(run.Result.Out.find("not converged"), std::string::npos);
}

TEST(WholeRun, AccuracyOneGivesEBVEqualToTBV) {
  TempDir dir;
  const SRun run = RunIn(dir, Control("ebv_est = accur 1;", ""), {});
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
  const std::vector<double> acc = AccuracyColumn(run.Stat, 4);
  ASSERT_EQ(acc.size(), 4u) << run.Stat;
  for (double a : acc) EXPECT_EQ(a, 1.0);
}

// The estimation draws from the shared generator on the main thread only: a run repeated from
// its seed backup writes the same files with 1 or 3 threads and with 16-bit allele codes.
TEST(WholeRun, SameSeedGivesSameFilesForThreadsAndWidths) {
  const char* const methods[] = {"ebv_est = blup / pa;",
                                 "ebv_est = approx / mnp_male 20 / mnp_female 4;",
                                 "ebv_est = accur_male 0.8 accur_female 0.4 / true_av;"};
  for (const char* method : methods) {
    SCOPED_TRACE(method);
    TempDir first;
    const SRun base = RunIn(first, Control(method, ""), {});
    ASSERT_EQ(base.Result.Status, 0) << base.Result.Err;
    ASSERT_FALSE(base.Seed.empty());
    struct {
      const char* Threads;
      bool Wide;
    } const variants[] = {{"1", false}, {"3", false}, {"2", true}};
    std::string ref;
    for (const auto& v : variants) {
      TempDir dir;
      dir.Write("seed.txt", base.Seed);
      const std::string global =
          std::string("seed = \"seed.txt\";\nnthread = ") + v.Threads + ";\n";
      const std::vector<std::string> width =
          v.Wide ? std::vector<std::string>{"-16bit"} : std::vector<std::string>{};
      const SRun run = RunIn(dir, Control(method, global), width);
      ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
      EXPECT_NE(run.Stat.find("r(EBV,TBV)"), std::string::npos);
      const std::string files = run.Stat + run.Pedigree;
      if (ref.empty())
        ref = files;
      else
        EXPECT_EQ(files, ref) << v.Threads << " threads" << (v.Wide ? ", -16bit" : "");
    }
    // The first run was seeded from the same state it backed up.
    EXPECT_EQ(base.Stat + base.Pedigree, ref);
  }
}
