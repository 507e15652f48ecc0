// A whole run with sr and dr: the dams that a generation lacks are kept from the oldest
// generation with one warning per generation, every sire is replaced, and the run is the same
// for any thread count and for 16-bit allele codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using orvak_test::TempDir;

// A seed file whose 624 words follow from `base` by the generator's initialisation recurrence.
std::string SeedFile(std::uint32_t base) {
  std::uint32_t w[624];
  w[0] = base;
  for (int i = 1; i < 624; ++i) w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
  std::string text = "State vector for MT19937:\n";
  char buf[32];
  for (int i = 0; i < 624; ++i) {
    std::snprintf(buf, sizeof buf, "%12lu", static_cast<unsigned long>(w[i]));
    text += buf;
    text += (i % 8 == 7) ? "\n" : " ";
  }
  return text;
}

// 4 sires and 10 dams, one offspring per dam, half of them male: every generation has 5 males
// and 5 females, so all sires can be replaced but only half of the dams.
std::string Control(int threads) {
  return "seed = \"seed.txt\";\nnthread = " + std::to_string(threads) +
         ";\nnrep = 1;\nh2 = 0.3;\nqtlh2 = 0.2;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = 60 [0] 60 [5];\nend_hp;\n"
         "begin_pop = \"p\";\n"
         "  ng = 3;\n"
         "  begin_founder;\n"
         "    male [n = 4, pop = \"hp\"];\n"
         "    female [n = 10, pop = \"hp\"];\n"
         "  end_founder;\n"
         "  ls = 1;\n"
         "  pmp = 0.5 / fix;\n"
         "  sr = 1;\n"
         "  dr = 1;\n"
         "  sd = tbv;\n"
         "  cd = age;\n"
         "end_pop;\n"
         "begin_genome;\n"
         "  begin_chr = 1;\n"
         "    chrlen = 100;\n    nmloci = 10;\n    mpos = rnd;\n    nma = all 2;\n"
         "    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
         "    qaf = eql;\n    qae = rnd;\n"
         "  end_chr;\n"
         "end_genome;\n";
}

struct SRun {
  orvak_test::RunResult Result;
  std::string Pedigree, Report;
};

SRun RunWith(int threads, bool wide) {
  TempDir dir;
  dir.Write("seed.txt", SeedFile(20261212));
  dir.Write("sel.prm", Control(threads));
  std::vector<std::string> args = {"-o"};
  if (wide) args.push_back("-16bit");
  args.push_back("sel.prm");
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  SRun run;
  run.Result = orvak_test::RunOrvak(args, opt);
  run.Pedigree = orvak_test::ReadFile(dir / "r_sel/pedigree_001.txt");
  run.Report = orvak_test::ReadFile(dir / "r_sel/report.txt");
  return run;
}

struct SPed {
  int Sire, Dam;
  char Sex;
};

std::map<int, SPed> ReadPedigree(const std::string& text) {
  std::map<int, SPed> ped;
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "Progeny\tSire\tDam\tSex");
  int id, s, d;
  char sex;
  while (in >> id >> s >> d >> sex) ped[id] = {s, d, sex};
  return ped;
}

}  // namespace

TEST(ReplacementRun, ShortDamsAreKeptFromTheOldestGenerationAndSiresAllReplaced) {
  const SRun run = RunWith(1, false);
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
  const std::string warning =
      "Warning - Dam replacement - Pop \"p\" G%d: 5 more female progeny were needed.\n"
      "Dam culling rate is adjusted to 0.5.\n";
  for (int g : {1, 2}) {
    char text[200];
    std::snprintf(text, sizeof text, warning.c_str(), g);
    EXPECT_NE(run.Result.Err.find(text), std::string::npos) << text;
    EXPECT_NE(run.Report.find(text), std::string::npos) << text;
  }
  // The last generation is neither culled nor selected from.
  EXPECT_EQ(run.Result.Err.find("replacement - Pop \"p\" G3"), std::string::npos);
  EXPECT_EQ(run.Result.Err.find("Sire replacement"), std::string::npos);

  // Generations from the pedigree: founders have unknown parents.
  const std::map<int, SPed> ped = ReadPedigree(run.Pedigree);
  std::map<int, int> gen;
  for (const auto& e : ped)
    gen[e.first] = e.second.Sire == 0 ? 0 : 1 + std::max(gen[e.second.Sire], gen[e.second.Dam]);
  std::map<int, int> perGen;
  for (const auto& e : gen) ++perGen[e.second];
  EXPECT_EQ(perGen, (std::map<int, int>{{0, 14}, {1, 10}, {2, 10}, {3, 10}}));

  for (int g : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "generation " << g);
    std::set<int> sires, dams;
    for (const auto& e : ped)
      if (gen[e.first] == g) {
        sires.insert(e.second.Sire);
        dams.insert(e.second.Dam);
      }
    // Every sire comes from the generation before; each of the 10 dams has one offspring:
    // the 5 females of the generation before and the 5 youngest of the others.
    for (int s : sires) {
      EXPECT_EQ(gen[s], g - 1);
      EXPECT_EQ(ped.at(s).Sex, 'M');
    }
    ASSERT_EQ(dams.size(), 10u);
    std::map<int, int> damGens;
    for (int d : dams) ++damGens[gen[d]];
    if (g == 2)
      EXPECT_EQ(damGens, (std::map<int, int>{{0, 5}, {1, 5}}));
    else
      EXPECT_EQ(damGens, (std::map<int, int>{{1, 5}, {2, 5}}));
  }
}

TEST(ReplacementRun, SameForAnyThreadCountAndAlleleWidth) {
  const SRun one = RunWith(1, false);
  ASSERT_EQ(one.Result.Status, 0) << one.Result.Err;
  for (const auto& c : {std::make_pair(3, false), std::make_pair(1, true)}) {
    SCOPED_TRACE(testing::Message() << c.first << " threads" << (c.second ? ", -16bit" : ""));
    const SRun other = RunWith(c.first, c.second);
    ASSERT_EQ(other.Result.Status, 0) << other.Result.Err;
    EXPECT_EQ(other.Pedigree, one.Pedigree);
    EXPECT_EQ(other.Result.Err, one.Result.Err);
  }
}
