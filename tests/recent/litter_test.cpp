// Litter sizes of the dam slots with each generation's record range, and the sexes of newborns.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/my_rnd.h"
#include "recent_harness.h"

using namespace recent_test;

namespace {

// One population with `dams` dam slots in each of `gens` generations and the given classes.
struct SLitters {
  SReplicate Rep;
  std::vector<std::vector<int>> Slots;
  SLitters(int gens, int dams, const std::vector<int>& sizes, const std::vector<double>& probs)
      : Rep(0, 0, {0}, gens), Slots(gens + 1, std::vector<int>(dams, 0)) {
    Pop& p = Rep.P(0);
    Rep.AddGroup(0, true, 3);
    Rep.AddGroup(0, false, 5);
    p.NoLitterClasses = static_cast<int>(sizes.size());
    p.LitterSize = new int[sizes.size()];
    p.LitterProb = new double[sizes.size()];
    for (std::size_t c = 0; c < sizes.size(); ++c) {
      p.LitterSize[c] = sizes[c];
      p.LitterProb[c] = probs[c];
    }
    for (int g = 0; g <= gens; ++g) {
      p.Gen[g].LitterSizes = Slots[g].data();
      if (g > 0) p.Gen[g].NoDams = dams;
    }
  }
};

// Whether the next draw of MyRnd is the first draw after seeding with `seed`.
bool NothingDrawnSince(unsigned long seed) {
  CMyRnd fresh;
  fresh.init_genrand(seed);
  return MyRnd.genrand_real2() == fresh.genrand_real2();
}

}  // namespace

TEST(LitterSizes, ClassFrequenciesFollowTheProbabilities) {
  // 100,000 slots per generation: a class share has a standard error below 0.0016, so 0.006
  // keeps a right rule well inside and catches a shifted or reordered class walk.
  MyRnd.init_genrand(2024);
  const int dams = 100000;
  SLitters l(2, dams, {2, 3, 4}, {0.5, 0.3, 0.2});
  l.Rep.S->SimLitterSize(1);
  const Pop& p = l.Rep.P(0);
  const double want[] = {0.5, 0.3, 0.2};
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE(g);
    long sum = 0;
    std::vector<int> seen(3, 0);
    for (int s : l.Slots[g]) {
      sum += s;
      ++seen[s - 2];
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(static_cast<double>(seen[c]) / dams, want[c], 0.006) << "class " << c;
      EXPECT_EQ(p.Stat[g].LitterSizeCounts[c], seen[c]);
    }
    EXPECT_EQ(p.Gen[g].Size, sum);
  }
  // Generations follow each other without gaps, founders first.
  EXPECT_EQ(p.Gen[0].First, 0);
  EXPECT_EQ(p.Gen[0].Last, 7);
  EXPECT_EQ(p.Gen[1].First, 8);
  EXPECT_EQ(p.Gen[2].First, p.Gen[1].Last + 1);
  EXPECT_EQ(p.NoAnim, p.Gen[2].Last + 1);
  EXPECT_EQ(p.NoAnim, 8 + p.Gen[1].Size + p.Gen[2].Size);
}

TEST(LitterSizes, OneClassDrawsNothing) {
  MyRnd.init_genrand(7);
  SLitters l(3, 50, {5}, {1.0});
  l.Rep.S->SimLitterSize(1);
  EXPECT_TRUE(NothingDrawnSince(7));
  EXPECT_EQ(l.Rep.P(0).Gen[3].Size, 250);
  EXPECT_EQ(l.Rep.P(0).Stat[3].LitterSizeCounts[0], 50);
}

TEST(LitterSizes, ASizeListedTwiceCountsUnderTheLaterClass) {
  MyRnd.init_genrand(9);
  SLitters l(1, 1000, {2, 3, 2}, {0.5, 0.3, 0.2});
  l.Rep.S->SimLitterSize(1);
  const int* counts = l.Rep.P(0).Stat[1].LitterSizeCounts;
  EXPECT_EQ(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_EQ(counts[0] + counts[1] + counts[2], 1000);
}

TEST(LitterSizes, RandomUnionOfGametesWantsOneClass) {
  const auto refused = orvak_test::RunInChild([] {
    SLitters l(1, 10, {2, 3}, {0.5, 0.5});
    l.Rep.P(0).MatingDesign = MatingRndUG;
    l.Rep.S->RefuseRndUGLitterClasses();  // before the run, from the parameters alone
    return 0;
  });
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(refused.Err,
            AbortText("Pop \"p1\": With rnd_ug (random union of gametes) mating design, 'ls' is "
                      "treated as average number of progeny per dam (instead of litter size) "
                      "therefore only one value should be specified for 'ls'\n"));

  const auto noted = orvak_test::RunInChild([] {
    SLitters l(1, 10, {4}, {1.0});
    l.Rep.P(0).MatingDesign = MatingRndUG;
    l.Rep.S->SimLitterSize(1);
    l.Rep.S->SimLitterSize(2);  // the note belongs to the first replicate only
    return 0;
  });
  EXPECT_EQ(noted.Status, 0);
  EXPECT_EQ(noted.Out, "Info - Pop \"p1\": With rnd_ug (random union of gametes) mating design, "
                       "dams may not have the same number of progeny.\nAverage number of progeny "
                       "per dam: 4\n");
  EXPECT_EQ(noted.Err, "");
}

namespace {

// Generation 1 laid out from the given litters, one mating slot per litter.
struct SNewborns {
  SLitters L;
  SNewborns(const std::vector<int>& litters, double pmp, ESexMode mode, bool maleRec = true)
      : L(1, static_cast<int>(litters.size()), {1}, {1.0}) {
    Pop& p = L.Rep.P(0);
    int n = 0;
    for (std::size_t m = 0; m < litters.size(); ++m) {
      L.Slots[1][m] = litters[m];
      n += litters[m];
    }
    L.Rep.Anim[0].assign(8 + n, Rec());
    p.Anim = L.Rep.Anim[0].data();
    p.Gen[1].First = 8;
    p.Gen[1].Size = n;
    p.Gen[1].Last = 7 + n;
    p.Pmp = pmp;
    p.SexMode = mode;
    L.Rep.S->NoMating = static_cast<int>(litters.size());
    L.Rep.S->MaleRec = maleRec;
  }
  const Rec& At(int i) const { return L.Rep.P(0).Anim[8 + i]; }
  const SGenStat& Row() const { return L.Rep.P(0).Stat[1]; }
};

}  // namespace

TEST(Sexes, RandomModeHitsTheMaleProportion) {
  // 200,000 newborns: the male share has a standard error near 0.001; 0.005 fails a rule that
  // compares the wrong way (0.7) or draws per litter.
  MyRnd.init_genrand(31);
  SNewborns b(std::vector<int>(50000, 4), 0.3, SexRandom);
  b.L.Rep.S->AssignSex(1, false);
  const int n = 200000;
  EXPECT_NEAR(static_cast<double>(b.Row().NMale) / n, 0.3, 0.005);
  EXPECT_EQ(b.Row().NMale + b.Row().NFemale, n);
  int males = 0;
  for (int i = 0; i < n; ++i) {
    males += b.At(i).Sex;
    ASSERT_TRUE(b.At(i).HasRec);
  }
  EXPECT_EQ(males, b.Row().NMale);
}

TEST(Sexes, ExactModes) {
  struct SCase {
    const char* What;
    std::vector<int> Litters;
    double Pmp;
    ESexMode Mode;
    std::vector<int> Want;  // sexes in record order; empty: only the count below is fixed
    int WantMales;
    bool DrawsNothing;
  };
  const SCase cases[] = {
      {"fix 0.5 of 7 rounds 3.5 up", {7}, 0.5, SexFix, {}, 4, false},
      {"fix 0 makes no male", {3, 4}, 0.0, SexFix, {0, 0, 0, 0, 0, 0, 0}, 0, true},
      {"fix 1 makes every animal male", {3, 4}, 1.0, SexFix, {1, 1, 1, 1, 1, 1, 1}, 7, false},
      {"fix_litter 0.5 of litters of 3", {3, 3}, 0.5, SexFixLitter, {1, 1, 0, 1, 1, 0}, 4, true},
      {"fix_litter rounds per litter", {1, 2, 4}, 0.3, SexFixLitter, {0, 1, 0, 1, 0, 0, 0}, 2,
       true},
      {"random 1 makes every animal male", {2, 2}, 1.0, SexRandom, {1, 1, 1, 1}, 4, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.What);
    MyRnd.init_genrand(77);
    SNewborns b(c.Litters, c.Pmp, c.Mode);
    b.L.Rep.S->AssignSex(1, false);
    if (c.DrawsNothing) {
      EXPECT_TRUE(NothingDrawnSince(77));
    }
    const int n = b.L.Rep.P(0).Gen[1].Size;
    std::vector<int> sexes;
    for (int i = 0; i < n; ++i) sexes.push_back(b.At(i).Sex);
    if (!c.Want.empty()) {
      EXPECT_EQ(sexes, c.Want);
    }
    EXPECT_EQ(b.Row().NMale, c.WantMales);
    EXPECT_EQ(b.Row().NFemale, n - c.WantMales);
  }
}

TEST(Sexes, WithoutMaleRecordsMalesHaveNoRecord) {
  for (ESexMode mode : {SexFix, SexFixLitter, SexRandom}) {
    SCOPED_TRACE(mode);
    MyRnd.init_genrand(5);
    SNewborns b({4, 4, 4}, 0.5, mode, false);
    b.L.Rep.S->AssignSex(1, false);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(b.At(i).HasRec, b.At(i).Sex == 0) << "animal " << i;
  }
}
