// The pedigree storage seen through the pedigree file of whole runs: every animal of the
// replicate once, parents before offspring, for separate and joint pedigrees over two
// replicates, and the same file whatever the thread count.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using orvak_test::TempDir;

// p1: 15 historical founders, 3 generations of 20; p2: 9 founders from p1's last generation,
// 2 generations of 12. Phenotypic selection makes the pedigree depend on the polygenic values,
// and so on the parents' inbreeding, once culling and replacement choose among them.
std::string Control(const std::string& global) {
  return global + R"(nrep = 2;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 80 [0] 80 [6];
end_hp;

begin_pop = "p1";
  ng = 3;
  begin_founder;
    male [n = 5, pop = "hp"];
    female [n = 10, pop = "hp"];
  end_founder;
  ls = 2;
  pmp = 0.5 /fix;
  sr = 0.5;
  dr = 0.5;
  sd = phen /h;
end_pop;

begin_pop = "p2";
  ng = 2;
  begin_founder;
    male [n = 3, pop = "p1", gen = 3];
    female [n = 6, pop = "p1", gen = 3];
  end_founder;
  ls = 2;
  sd = phen /h;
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

begin_output;
  output_folder = "out";
end_output;
)";
}

const int kHistFounders = 15;
const int kAnimals = kHistFounders + 3 * 20 + 2 * 12;

struct SLine {
  int Id, Sire, Dam;
  char Sex;
};

// Parses a pedigree file and checks what every such file must hold.
std::vector<SLine> CheckPedigreeFile(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Progeny\tSire\tDam\tSex");
  std::vector<SLine> lines;
  std::map<int, char> sex;
  while (std::getline(in, line)) {
    SLine l{};
    std::istringstream fields(line);
    fields >> l.Id >> l.Sire >> l.Dam >> l.Sex;
    EXPECT_FALSE(fields.fail()) << line;
    SCOPED_TRACE(line);
    EXPECT_EQ(l.Id, static_cast<int>(lines.size()) + 1);  // every identifier, ascending
    EXPECT_TRUE(l.Sex == 'M' || l.Sex == 'F');
    // A parent is listed before its offspring.
    if (l.Sire > 0) {
      EXPECT_EQ(sex[l.Sire], 'M');
    }
    if (l.Dam > 0) {
      EXPECT_EQ(sex[l.Dam], 'F');
    }
    EXPECT_EQ(l.Sire > 0, l.Dam > 0);
    EXPECT_EQ(l.Sire == 0, l.Id <= kHistFounders);  // only historical founders lack parents
    sex[l.Id] = l.Sex;
    lines.push_back(l);
  }
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kAnimals));
  return lines;
}

struct SRun {
  orvak_test::RunResult Result;
  std::string Ped1, Ped2, Seed;
};

SRun RunIn(const TempDir& dir, const std::string& control) {
  dir.Write("ped.prm", control);
  orvak_test::RunOptions options;
  options.WorkDir = dir.Path();
  SRun run;
  run.Result = orvak_test::RunOrvak({"ped.prm"}, options);
  run.Ped1 = orvak_test::ReadFile(dir / "out/pedigree_001.txt");
  run.Ped2 = orvak_test::ReadFile(dir / "out/pedigree_002.txt");
  run.Seed = orvak_test::ReadFile(dir / "out/seed");
  return run;
}

TEST(PedigreeFile, ListsEveryAnimalOnceWithItsParentsForAnyThreadCount) {
  for (const char* joint : {"", "joint_pop;\n"}) {
    SCOPED_TRACE(*joint ? "joint pedigree" : "pedigree per population");
    TempDir first;
    const SRun base = RunIn(first, std::string("nthread = 1;\n") + joint + Control(""));
    ASSERT_EQ(base.Result.Status, 0) << base.Result.Err;
    CheckPedigreeFile(base.Ped1);
    CheckPedigreeFile(base.Ped2);

    // The same seed with more threads must give the very same pedigrees.
    for (int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      TempDir dir;
      dir.Write("seed.txt", base.Seed);
      const SRun again = RunIn(dir, "seed = \"seed.txt\";\nnthread = " + std::to_string(threads) +
                                        ";\n" + joint + Control(""));
      ASSERT_EQ(again.Result.Status, 0) << again.Result.Err;
      EXPECT_EQ(again.Ped1, base.Ped1);
      EXPECT_EQ(again.Ped2, base.Ped2);
    }
  }
}

}  // namespace
