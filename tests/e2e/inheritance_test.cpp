// The files of one run agree with each other: every newborn's genotype, as written, is made of
// the alleles of the parents that the pedigree file names, with the X chromosome's rules.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// 24 autosomal markers with four alleles (so parents rarely share codes), then 10 on the X.
const char* const kControl = R"(seed = "seed.txt";
nthread = 3;
nrep = 1;
h2 = 0.3;
qtlh2 = 0.2;
phvar = 1;

begin_hp;
  hg_size = 80 [0] 80 [5];
end_hp;

begin_pop = "p";
  ng = 3;
  begin_founder;
    male [n = 5, pop = "hp"];
    female [n = 15, pop = "hp"];
  end_founder;
  ls = 2;
  begin_popoutput;
    genotype;
  end_popoutput;
end_pop;

begin_genome;
  mean_crossover = 3;
  begin_chr = 2;
    chrlen = 100;
    nmloci = 12;
    mpos = rnd;
    nma = all 4;
    maf = eql;
    nqloci = 1;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
  begin_chr = 1;
    xchr;
    chrlen = 100;
    nmloci = 10;
    mpos = rnd;
    nma = all 4;
    maf = eql;
    nqloci = 1;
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

constexpr int kAuto = 24, kX = 10;

struct Animal {
  int Sire = 0, Dam = 0;
  bool Male = false;
  std::vector<int> Pat, Mat;
};

TEST(Inheritance, NewbornsCarryTheirPedigreeParentsAlleles) {
  TempDir dir;
  const auto run = e2e::RunControl(dir, "inh.prm", kControl, e2e::SeedFileText(2718), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;

  std::map<int, Animal> animals;
  {
    std::istringstream in(run.Files.at("pedigree_001.txt"));
    std::string line, sex;
    std::getline(in, line);
    int id;
    while (in >> id) {
      Animal& a = animals[id];
      in >> a.Sire >> a.Dam >> sex;
      a.Male = sex == "M";
    }
  }
  {
    std::istringstream in(run.Files.at("p_mrk_001.txt"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream codes(line);
      int id, p, m;
      codes >> id;
      ASSERT_EQ(animals.count(id), 1u) << "genotype of an animal missing from the pedigree: " << id;
      Animal& a = animals[id];
      while (codes >> p >> m) {
        a.Pat.push_back(p);
        a.Mat.push_back(m);
      }
      ASSERT_EQ(a.Pat.size(), static_cast<std::size_t>(kAuto + kX)) << line;
    }
  }
  ASSERT_EQ(animals.size(), 20u + 3 * 30);

  int newborns = 0, recombinant = 0;
  for (const auto& [id, a] : animals) {
    if (a.Sire == 0) continue;
    SCOPED_TRACE("animal " + std::to_string(id));
    ++newborns;
    const Animal& s = animals.at(a.Sire);
    const Animal& d = animals.at(a.Dam);
    ASSERT_TRUE(s.Male);
    ASSERT_FALSE(d.Male);
    bool fromPat = false, fromMat = false;
    for (int j = 0; j < kAuto + kX; ++j) {
      EXPECT_TRUE(a.Mat[j] == d.Pat[j] || a.Mat[j] == d.Mat[j]) << "marker " << j;
      if (j < kAuto) {
        EXPECT_TRUE(a.Pat[j] == s.Pat[j] || a.Pat[j] == s.Mat[j]) << "marker " << j;
        fromPat |= a.Pat[j] == s.Pat[j] && a.Pat[j] != s.Mat[j];
        fromMat |= a.Pat[j] == s.Mat[j] && a.Pat[j] != s.Pat[j];
      } else if (a.Male) {
        // A son's paternal X is a copy of the maternal X he got from his dam.
        EXPECT_EQ(a.Pat[j], a.Mat[j]) << "X marker " << j;
      } else {
        // A daughter gets her sire's maternal X whole.
        EXPECT_EQ(a.Pat[j], s.Mat[j]) << "X marker " << j;
      }
    }
    recombinant += fromPat && fromMat;
  }
  EXPECT_EQ(newborns, 90);
  // About three crossovers per 100 cM: most sires' gametes mix both strands.
  EXPECT_GT(recombinant, newborns / 3);
}

}  // namespace
