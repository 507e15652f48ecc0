// The random mating list, the creation of a generation's records and genomes, and its
// independence of the thread count and the allele-code width.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "output/sim_fixture.h"

namespace orvak_test {
namespace {

const std::vector<std::vector<LocusSpec>> kGenome = {
    {{'M', 2}, {'Q', 3}, {'M', 4}, {'M', 2}, {'M', 2}, {'Q', 2}},
    {{'M', 3}, {'M', 2}, {'Q', 2}, {'M', 2}},
};

TEST(RandomMatingList, SpreadsTheDamsEvenlyOverTheShuffledSires) {
  struct Case {
    int sires, dams;
    std::vector<int> perSire;  // dams of sire place 0, 1, ...
  };
  const Case cases[] = {
      {3, 7, {3, 2, 2}}, {3, 6, {2, 2, 2}}, {5, 3, {1, 1, 1, 0, 0}},
      {1, 4, {4}},       {4, 9, {3, 2, 2, 2}}, {2, 2, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sires << " sires, " << c.dams << " dams");
    SimFixture<unsigned char> f(kGenome);
    f.Populate(c.sires, c.dams, {std::vector<int>(c.dams, 1)}, {c.sires});
    const std::set<SRec<unsigned char>*> allSires(f.sires.begin(), f.sires.end());
    const std::set<SRec<unsigned char>*> allDams(f.dams.begin(), f.dams.end());
    MyRnd.init_genrand(17);
    f.sim->RandomMatingList(1);
    SimClass<unsigned char>& s = *f.sim;
    ASSERT_EQ(s.NoMating, c.dams);
    std::vector<int> perSire(c.sires, 0);
    std::set<SRec<unsigned char>*> damsUsed;
    for (int m = 0; m < s.NoMating; ++m) {
      const SMD<unsigned char>& md = s.Mating[m];
      EXPECT_EQ(md.DamIdx, m);
      EXPECT_EQ(md.Dam, f.pop->Dams[m]);
      EXPECT_EQ(md.Sire, f.pop->Sires[md.SireIdx]);
      if (m > 0) {
        EXPECT_GE(md.SireIdx, s.Mating[m - 1].SireIdx);  // sires in list order
      }
      ++perSire[md.SireIdx];
      damsUsed.insert(md.Dam);
    }
    EXPECT_EQ(perSire, c.perSire);
    EXPECT_EQ(damsUsed, allDams);  // every dam once
    // the shuffles only reorder the lists
    EXPECT_EQ(std::set<SRec<unsigned char>*>(f.pop->Sires, f.pop->Sires + c.sires), allSires);
  }
}

// Everything a generation's creation should leave behind, checked for one small generation.
template <class T>
void ExpectGenerationWellFormed(SimFixture<T>& f, int g) {
  SimClass<T>& s = *f.sim;
  const SGenRec& G = f.pop->Gen[g];
  const int founders = f.pop->Gen[0].Size;
  std::map<const SRec<T>*, int> males, females;
  int k = G.First;
  for (int m = 0; m < s.NoMating; ++m) {
    for (int l = 0; l < G.LitterSizes[m]; ++l, ++k) {
      SCOPED_TRACE(testing::Message() << "record " << k << " of mating " << m);
      const SRec<T>& a = f.anim[k];
      EXPECT_EQ(a.ID, k + 1);  // identifiers go on from the founders in record order
      EXPECT_EQ(a.Gen, g);
      EXPECT_EQ(a.Sire, s.Mating[m].Sire);
      EXPECT_EQ(a.Dam, s.Mating[m].Dam);
      EXPECT_EQ(*a.ShareCount, G.FounderUse);
      EXPECT_EQ(a.NMPrg + a.NFPrg, 0);
      ++(a.Sex == 1 ? males : females)[a.Sire];
      ++(a.Sex == 1 ? males : females)[a.Dam];

      const SPedRec<T>* e = s.Inbred.PedIdx[a.ID];
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Rec, &a);
      EXPECT_EQ(e->Seq, a.ID);  // founders entered first, then the newborns in record order
      EXPECT_EQ(s.Inbred.Ped[e->Seq - 1], e);
      EXPECT_EQ(e->Sire, s.Inbred.PedIdx[a.Sire->ID]);
      EXPECT_EQ(e->Dam, s.Inbred.PedIdx[a.Dam->ID]);
      EXPECT_EQ(e->RedIdx, -1);

      // Each allele comes from one of the parent's two haplotypes; the QTL value sums effects.
      double qtl = 0;
      for (int h = 0; h < s.NoLoci; ++h) {
        const T p = a.PatHap[0][h], q = a.MatHap[0][h];
        EXPECT_TRUE(p == a.Sire->PatHap[0][h] || p == a.Sire->MatHap[0][h]) << "locus " << h;
        EXPECT_TRUE(q == a.Dam->PatHap[0][h] || q == a.Dam->MatHap[0][h]) << "locus " << h;
        const SLocus<T>& l = *s.Chrom[0].Loci[h];
        if (l.Type == 1) qtl += l.Effect[p - 1] + l.Effect[q - 1];
      }
      EXPECT_NEAR(a.QTL, qtl, 1e-12);
      int equal = 0;
      for (int mk = 0; mk < s.NoMrk; ++mk)
        equal += a.PatHap[0][s.MrkIdx[mk]] == a.MatHap[0][s.MrkIdx[mk]];
      EXPECT_DOUBLE_EQ(a.Homo, static_cast<double>(equal) / s.NoMrk);
    }
  }
  EXPECT_EQ(k, G.Last + 1);
  EXPECT_EQ(s.LastID, G.Last + 1);
  EXPECT_EQ(s.Inbred.NoPed, G.Last + 1);
  for (int i = 0; i < founders; ++i) {
    const SRec<T>& p = f.anim[i];
    EXPECT_EQ(p.NMPrg, males[&p]) << "parent " << i;
    EXPECT_EQ(p.NFPrg, females[&p]) << "parent " << i;
  }
}

template <class T>
class MateTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(MateTest, Widths);

TYPED_TEST(MateTest, RandomDesignCreatesRecordsPedigreeAndGenomes) {
  SimFixture<TypeParam> f(kGenome);
  f.Populate(3, 5, {{2, 3, 1, 2, 4}}, {3});
  f.pop->Gen[1].FounderUse = 2;
  MyRnd.init_genrand(5);
  f.sim->ProgenySimulator(1, f.pop->Gen[1].First, f.pop->Gen[1].Last);
  ExpectGenerationWellFormed(f, 1);
}

// Random union of gametes: parents drawn per animal, any parent any number of times.
TYPED_TEST(MateTest, RandomUnionDrawsParentsPerAnimal) {
  SimFixture<TypeParam> f(kGenome);
  f.Populate(4, 4, {{500, 500, 500, 500}}, {4});
  f.pop->MatingDesign = MatingRndUG;
  MyRnd.init_genrand(9);
  const SGenRec& G = f.pop->Gen[1];
  f.sim->ProgenySimulator(1, G.First, G.Last);
  std::map<const SRec<TypeParam>*, int> count;
  for (int i = G.First; i <= G.Last; ++i) {
    const SRec<TypeParam>& a = f.anim[i];
    ASSERT_EQ(a.Sire->Sex, 1);
    ASSERT_EQ(a.Dam->Sex, 0);
    ++count[a.Sire];
    ++count[a.Dam];
  }
  // 2000 animals: each of the 4 sires and 4 dams has 500 expected, sd 19.4.
  ASSERT_EQ(count.size(), 8u);
  for (const auto& c : count) EXPECT_NEAR(c.second, 500, 80);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(f.anim[i].NMPrg + f.anim[i].NFPrg, count[&f.anim[i]]);
}

// Records, genomes and crossover records of one generation made with a given thread count.
template <class T>
struct GenerationResult {
  std::vector<std::vector<int>> genomes;
  std::vector<double> qtl, homo, phen;
  std::vector<std::string> crossoverRecords;
  std::string crossoverText;
};

template <class T>
GenerationResult<T> MakeGeneration(int threads, bool crossover) {
  SimFixture<T> f({{{'M', 2}, {'M', 3}, {'Q', 2}, {'M', 2}, {'M', 2}},
                   {{'M', 2}, {'Q', 4}, {'M', 2}}});
  f.Populate(6, 20, {std::vector<int>(20, 4)}, {6});
  SimClass<T>& s = *f.sim;
  s.NThread = threads;
  s.VarPoly = 0.3;
  s.VarRes = 0.7;
  f.crossGen[1] = crossover;
  TempFile file;
  s.FpCrosso = crossover ? file.get() : nullptr;
  MyRnd.init_genrand(4242);
  const SGenRec& G = f.pop->Gen[1];
  s.ProgenySimulator(1, G.First, G.Last);
  GenerationResult<T> r;
  for (int i = G.First; i <= G.Last; ++i) {
    const SRec<T>& a = f.anim[i];
    std::vector<int> g;
    for (int h = 0; h < s.NoLoci; ++h) g.push_back(a.PatHap[0][h]), g.push_back(a.MatHap[0][h]);
    r.genomes.push_back(g);
    r.qtl.push_back(a.QTL);
    r.homo.push_back(a.Homo);
    r.phen.push_back(a.Phen);
  }
  r.crossoverText = crossover ? file.Content() : "";
  std::istringstream in(r.crossoverText);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("I ", 0) == 0 || r.crossoverRecords.empty())
      r.crossoverRecords.emplace_back();  // a stray line before the first record shows too
    r.crossoverRecords.back() += line + "\n";
  }
  return r;
}

TEST(MateDeterminism, GenomesDoNotDependOnThreadsOrWidth) {
  const auto one = MakeGeneration<unsigned char>(1, true);
  ASSERT_EQ(one.genomes.size(), 80u);
  EXPECT_GT(one.crossoverRecords.size(), 10u);
  int lastID = 0;
  for (const std::string& rec : one.crossoverRecords) {
    const int id = std::stoi(rec.substr(2));
    EXPECT_GT(id, lastID) << rec;
    lastID = id;
  }
  for (int threads : {2, 7}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const auto many = MakeGeneration<unsigned char>(threads, true);
    EXPECT_EQ(many.genomes, one.genomes);
    EXPECT_EQ(many.qtl, one.qtl);
    EXPECT_EQ(many.homo, one.homo);
    EXPECT_EQ(many.phen, one.phen);
    // Crossover records come in record order whatever the threads.
    EXPECT_EQ(many.crossoverText, one.crossoverText);
  }
  const auto wide = MakeGeneration<unsigned short>(7, true);
  EXPECT_EQ(wide.genomes, one.genomes);
  EXPECT_EQ(wide.phen, one.phen);
  EXPECT_EQ(wide.crossoverText, one.crossoverText);
}

// A generation without crossover output writes nothing and draws the same numbers.
TEST(MateDeterminism, CrossoverOutputChangesNoGenome) {
  const auto with = MakeGeneration<unsigned char>(3, true);
  const auto without = MakeGeneration<unsigned char>(3, false);
  EXPECT_EQ(without.crossoverText, "");
  EXPECT_EQ(without.genomes, with.genomes);
  EXPECT_EQ(without.phen, with.phen);
}

}  // namespace
}  // namespace orvak_test
