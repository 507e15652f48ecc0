// Inbreeding of new pedigree entries against the tabular method and the walk over the whole
// reduced pedigree, known relationships, the skip switch, and independence of the thread count
// and the allele-code width.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "pedigree_fixture.h"
#include "reference/inbreeding_ref.h"
#include "reference/relationship_trace_ref.h"

namespace pedigree_test {
namespace {

// Founders 0-3. Generation 1: full sibs 4 and 5 (0 x 1), 6 (2 x 1) a half sib of both through
// the dam, 7 (2 x 3). Generation 2 holds one mating of each kind below.
SPlan KinshipPlan() {
  SPlan p;
  p.Founders = 4;
  p.Gens = {
      {{0, 1}, {0, 1}, {2, 1}, {2, 3}},
      {{4, 5}, {4, 6}, {0, 5}, {4, 7}, {4, -1}, {-1, 5}},
  };
  return p;
}

TEST(Inbreeding, KnownRelationshipsGiveTheTextbookValues) {
  struct Row {
    int animal;
    double f;
    const char* what;
  };
  const Row rows[] = {
      {0, 0.0, "founder"},
      {4, 0.0, "offspring of two founders"},
      {8, 0.25, "full sibs"},
      {9, 0.125, "half sibs"},
      {10, 0.25, "sire with his daughter"},
      {11, 0.0, "unrelated parents"},
      {12, 0.0, "unknown dam"},
      {13, 0.0, "unknown sire, known dam"},
  };
  for (int threads : {1, 4}) {
    CPedigreeFixture<unsigned char> f(KinshipPlan(), threads);
    const std::vector<double> F = f.F();
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", " << threads << " threads");
      EXPECT_DOUBLE_EQ(F[r.animal], r.f);
    }
  }
}

TEST(Inbreeding, InbredParentsAndParentsOverSeveralGenerations) {
  CPedigreeFixture<unsigned char> f(KinshipPlan());
  const int sire4 = f.Inbred.PedIdx[5]->RedIdx;
  const int positions = f.Inbred.NoRedPed;
  // 14: son 10 (0 x 5, F 0.25) back to his dam 5; 15: sire 4 again, with his full sib 5.
  f.AddGeneration({{10, 5}, {4, 5}}, 15);
  EXPECT_DOUBLE_EQ(f.Anim[14].F, 0.375);
  EXPECT_DOUBLE_EQ(f.Anim[15].F, 0.25);
  // Only the new parent 10 takes a reduced position, with the variance of non-inbred parents;
  // 4 and 5 keep theirs.
  EXPECT_EQ(f.Inbred.NoRedPed, positions + 1);
  EXPECT_EQ(f.Inbred.PedIdx[5]->RedIdx, sire4);
  EXPECT_DOUBLE_EQ(f.Inbred.RedD[positions], 0.5);
  // Founders entered the reduced pedigree with both parents unknown: variance 1.
  EXPECT_DOUBLE_EQ(f.Inbred.RedD[f.Inbred.PedIdx[1]->RedIdx], 1.0);
}

TEST(Inbreeding, SkipGivesZeroWhateverTheParents) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    CPedigreeFixture<unsigned char> f(KinshipPlan(), threads, true);
    f.AddGeneration({{10, 5}}, 15, true);
    for (double v : f.F()) EXPECT_EQ(v, 0.0);
  }
}

TEST(Inbreeding, OnlyEntriesStillUnknownAreComputed) {
  // From the first entry on (as with a joint pedigree whose population starts with an old
  // founder): an F computed earlier stays, new entries are computed, unknown sires give 0.
  CPedigreeFixture<unsigned char> f(KinshipPlan());
  f.Anim[8].F = 0.9;
  f.Anim[0].F = -1.0;
  f.AddGeneration({{10, 5}}, 1);
  EXPECT_EQ(f.Anim[8].F, 0.9);
  EXPECT_EQ(f.Anim[0].F, 0.0);
  EXPECT_DOUBLE_EQ(f.Anim[14].F, 0.375);
}

TEST(Inbreeding, IdentifiersWithoutAnEntryChangeNothing) {
  CPedigreeFixture<unsigned char> f(KinshipPlan());
  f.Anim[13].F = -1.0;
  for (int id : {0, -3, f.Inbred.MaxNoPed, f.Inbred.MaxNoPed + 1}) {
    SCOPED_TRACE(id);
    f.Inbred.ComputeF(id, false);
    f.Inbred.ComputeF(id, true);
    EXPECT_EQ(f.Anim[13].F, -1.0);
  }
}

// F of every entry from its sire's column of relationships, walked over the whole reduced
// pedigree of the fixture (the fast routine keeps to the ancestors).
std::vector<double> WholeWalkF(const CPedigreeFixture<unsigned char>& f) {
  const CInbred<unsigned char>& ped = f.Inbred;
  std::vector<double> F, x(ped.NoRedPed);
  for (int k = 0; k < ped.NoPed; ++k) {
    const SPedRec<unsigned char>* e = ped.Ped[k];
    if (e->Sire->Seq == 0) {
      F.push_back(0.0);
      continue;
    }
    std::fill(x.begin(), x.end(), 0.0);
    RefTraceRelationships(x, e->Sire->RedIdx, ped.RedPed, ped.RedD, ped.NoRedPed);
    F.push_back(0.5 * x[e->Dam->RedIdx]);
  }
  return F;
}

// Checks the fast routine against the tabular twin, bit for bit against the walk over the whole
// reduced pedigree, and bit for bit against the one-thread run for other thread counts and the
// 16-bit width.
void CompareWithTabular(const SPlan& plan, double* inbredSeen,
                        std::initializer_list<int> threadCounts = {2, 3, 8}) {
  std::vector<int> sire, dam;
  plan.ParentColumns(sire, dam);
  const std::vector<double> want = RefTabularInbreeding(sire, dam);
  const CPedigreeFixture<unsigned char> first(plan, 1);
  const std::vector<double> one = first.F();
  ASSERT_EQ(one.size(), want.size());
  for (std::size_t a = 0; a < want.size(); ++a) {
    ASSERT_NEAR(one[a], want[a], 1e-12) << "animal " << a;
    *inbredSeen = std::max(*inbredSeen, want[a]);
  }
  ASSERT_EQ(one, WholeWalkF(first));
  for (int threads : threadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ASSERT_EQ(CPedigreeFixture<unsigned char>(plan, threads).F(), one);
  }
  ASSERT_EQ(CPedigreeFixture<unsigned short>(plan, 3).F(), one);
}

TEST(Inbreeding, EqualsTheTabularMethodOnRandomPedigrees) {
  double maxF = 0.0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    CompareWithTabular(RandomPlan(seed), &maxF);
    if (HasFatalFailure()) return;
  }
  // Close matings must have happened, or the comparison says little.
  EXPECT_GT(maxF, 0.3);
}

TEST(Inbreeding, EqualsTheTwinsOnDeepOneToOneAndPartlyUnknownPedigrees) {
  struct Case {
    const char* what;
    SPlanShape shape;
    double minF;  // the highest F seen must reach it, or the plans are too loose
  };
  SPlanShape deep;
  deep.MinGens = 20;
  deep.MaxGens = 30;
  deep.MaxSires = deep.MaxDams = 5;
  deep.MaxOffspring = 9;
  // Wider generations whose parents come from the last one only: the ancestors fill the old
  // generations, so the trace walks them position by position.
  SPlanShape oneToOne;
  oneToOne.MinGens = 12;
  oneToOne.MaxGens = 16;
  oneToOne.MaxSires = oneToOne.MaxDams = 40;
  oneToOne.MaxOffspring = 80;
  oneToOne.OneToOne = true;
  oneToOne.LastGenOnly = true;
  SPlanShape unknown;
  unknown.MaxGens = 10;
  unknown.UnknownPercent = 25;
  const Case cases[] = {
      {"deep", deep, 0.5},
      {"deep, one dam per sire, parents from the last generation", oneToOne, 0.5},
      {"unknown parents", unknown, 0.25},
  };
  for (const Case& c : cases) {
    double maxF = 0.0;
    for (unsigned seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
      CompareWithTabular(RandomPlan(seed, c.shape), &maxF, {3});
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(maxF, c.minF) << c.what;
  }
}

TEST(Inbreeding, EqualsTheTabularMethodWithManyFamiliesPerPool) {
  // Hundreds of sire families per generation: the pool cuts them into several items, so
  // workers share the generation.
  SPlanShape shape;
  shape.MinFounders = 500;
  shape.MaxFounders = 600;
  shape.MinGens = 3;
  shape.MaxGens = 4;
  shape.MaxSires = 250;
  shape.MaxDams = 300;
  shape.MaxOffspring = 400;
  double maxF = 0.0;
  for (unsigned seed : {7u, 8u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    CompareWithTabular(RandomPlan(seed, shape), &maxF, {2, 8, 200});
  }
  EXPECT_GT(maxF, 0.0);
}

TEST(Inbreeding, SireOrderSortsByTheSireEntry) {
  std::mt19937 rng(5);
  for (int n : {1, 2, 3, 10, 200}) {
    SCOPED_TRACE(n);
    std::vector<SPedRec<unsigned char>> sires(6), animals(n);
    for (int s = 0; s < 6; ++s) sires[s].Seq = s * 3;
    std::vector<SPedRec<unsigned char>*> list;
    for (auto& a : animals) {
      a.Sire = &sires[std::uniform_int_distribution<int>(0, 5)(rng)];
      list.push_back(&a);
    }
    std::vector<SPedRec<unsigned char>*> before = list;
    CInbred<unsigned char> inbred{};
    inbred.QSortSire(0, n - 1, list.data());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](auto* a, auto* b) { return a->Sire->Seq < b->Sire->Seq; }));
    std::sort(before.begin(), before.end());
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, before);
  }
}

// A full-sib line bred for hundreds of generations drives F to 1. Rounding can carry it just
// above, as a founder whose sampling variance is a hair above 1 does here: F stops at 1.
TEST(Inbreeding, FullSibLinesReachOneAndNeverPassIt) {
  SPlan plan;
  plan.Founders = 2;
  for (int g = 0; g < 300; ++g) plan.Gens.push_back({{2 * g, 2 * g + 1}, {2 * g, 2 * g + 1}});
  for (double founderVar : {1.0, 1.0 + 1e-9}) {
    SCOPED_TRACE(testing::Message() << "founder variance 1 + " << founderVar - 1.0);
    CPedigreeFixture<unsigned char> f(plan);
    for (int id : {1, 2}) f.Inbred.RedD[f.Inbred.PedIdx[id]->RedIdx] = founderVar;
    for (std::size_t a = 2; a < f.Anim.size(); ++a) f.Anim[a].F = -1.0;
    f.Inbred.ComputeF(3, false);
    const std::vector<double> F = f.F();
    EXPECT_LE(*std::max_element(F.begin(), F.end()), 1.0);
    EXPECT_GT(F.back(), 1.0 - 1e-12);
  }
}

}  // namespace
}  // namespace pedigree_test
