// Founders' base values at generation 0 (per method, with the lock of a joint pedigree), and the
// EBV statistics stored in a generation's row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ebv_harness.h"
#include "foundation/my_rnd.h"

using namespace ebv_test;

namespace {

using Pop8 = CEBVPop<unsigned char>;

// Founders only: 3 males without records and 4 females.
std::unique_ptr<Pop8> Founders(EEBVMethod method, unsigned seed = 2) {
  SPopSpec spec;
  spec.FounderMales = 3;
  spec.FounderFemales = 4;
  spec.MaleRec = false;
  auto pop = std::make_unique<Pop8>(spec, 7, seed);
  pop->P().EBVMethod = method;
  return pop;
}

double MeanOf(Pop8& pop, int from, int to, bool tbv) {
  double s = 0.0;
  for (int i = from; i <= to; ++i) s += tbv ? pop.TBV(i) : pop.A(i).EBV;
  return s / (to - from + 1);
}

double SampleVar(const std::vector<double>& v) {
  double m = 0.0, ss = 0.0;
  for (double x : v) m += x / v.size();
  for (double x : v) ss += (x - m) * (x - m);
  return ss / (v.size() - 1);
}

}  // namespace

// Without progeny information a founder's value is h2 times its phenotype (0 without a record),
// then each sex is shifted to its mean TBV.
TEST(BaseValues, ApproxWithoutProgenyUsesThePhenotypeShiftedPerSex) {
  auto pop = Founders(EBVApprox);
  pop->S->EstimateEBV_Base();
  const double shiftM = MeanOf(*pop, 0, 2, true);
  double meanPhenF = 0.0;
  for (int i = 3; i < 7; ++i) meanPhenF += 0.25 * pop->A(i).Phen / 4;
  const double shiftF = MeanOf(*pop, 3, 6, true) - meanPhenF;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(pop->A(i).EBV, shiftM, 1e-12) << "male " << i;
  for (int i = 3; i < 7; ++i)
    EXPECT_NEAR(pop->A(i).EBV, 0.25 * pop->A(i).Phen + shiftF, 1e-12) << "female " << i;
  // Row 0 holds the founders' statistics.
  EXPECT_NEAR(pop->P().Stat[0].EBVMean, MeanOf(*pop, 0, 6, false), 1e-12);
}

// BLUP's base value regresses the phenotype by h0^2 = V / (VarRes + V), V being VA or, with
// true_av, the founders' sample variance of TBV. No shift.
TEST(BaseValues, BlupRegressesThePhenotype) {
  for (bool trueAv : {false, true}) {
    SCOPED_TRACE(trueAv ? "true_av" : "VA");
    auto pop = Founders(EBVBlup);
    pop->P().TrueAv = trueAv;
    std::vector<double> tbv;
    for (int i = 0; i < 7; ++i) tbv.push_back(pop->TBV(i));
    const double v = trueAv ? SampleVar(tbv) : 0.25;
    pop->S->EstimateEBV_Base();
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(pop->A(i).EBV, v / (0.75 + v) * pop->A(i).Phen, 1e-12);
  }
}

// With accuracy 1 per sex and true_av, a founder's value is its TBV standardised by its sex's
// sample variance and scaled to VA, then each sex shifted to its mean TBV.
TEST(BaseValues, AccuracyPerSexUsesEachSexsVariance) {
  auto pop = Founders(EBVAccur);
  CPopulation<unsigned char>& p = pop->P();
  p.AccurMale = p.AccurFemale = 1.0;
  p.TrueAv = true;
  pop->S->EstimateEBV_Base();
  for (int from : {0, 3}) {
    const int to = from == 0 ? 2 : 6;
    std::vector<double> tbv;
    for (int i = from; i <= to; ++i) tbv.push_back(pop->TBV(i));
    const double scale = 0.5 / std::sqrt(SampleVar(tbv));
    double meanScaled = 0.0;
    for (double t : tbv) meanScaled += t * scale / tbv.size();
    const double shift = MeanOf(*pop, from, to, true) - meanScaled;
    for (int i = from; i <= to; ++i)
      EXPECT_NEAR(pop->A(i).EBV, pop->TBV(i) * scale + shift, 1e-12) << "founder " << i;
  }
}

// The lock: a founder that was an animal of an earlier population of a joint pedigree keeps the
// value it brings along; every other founder is estimated, and nothing is shifted.
TEST(BaseValues, LockKeepsTheValuesOfKnownFounders) {
  struct {
    EEBVMethod Method;
    bool Joint, Lock, Keeps;
  } const cases[] = {
      {EBVAccur, true, true, true},   {EBVAccur, true, false, false},
      {EBVAccur, false, true, false}, {EBVApprox, true, true, true},
      {EBVBlup, true, false, true},   {EBVBlup, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.Method << ", joint " << c.Joint
                                    << ", lock " << c.Lock);
    auto pop = Founders(c.Method);
    SimClass<unsigned char>& s = *pop->S;
    s.JointPop = c.Joint;
    s.EBVLock = c.Lock;
    pop->P().Accur = 1.0;
    pop->P().MnpMale = pop->P().MnpFemale = 5;
    // An earlier population held the animal that is now founder 1.
    std::vector<SRec<unsigned char>> earlierAnim(2);
    earlierAnim[0].ID = 40;
    earlierAnim[1].ID = pop->A(1).ID;
    std::vector<CPopulation<unsigned char>> pops(2);
    pops[0].Anim = earlierAnim.data();
    pops[0].NoAnim = 2;
    pops[1] = pop->P();
    s.Pop = pops.data();
    s.CurPop = &pops[1];
    s.NoPop = 2;
    for (int i = 0; i < 7; ++i) pop->A(i).EBV = 7.5;

    MyRnd.init_genrand(8);
    s.EstimateEBV_Base();
    const double next = MyRnd.genrand_real2();
    if (c.Keeps) {
      EXPECT_EQ(pop->A(1).EBV, 7.5);
      if (c.Method == EBVAccur) {
        EXPECT_NEAR(pop->A(0).EBV, pop->TBV(0), 1e-12) << "no shift";
      }
    } else {
      EXPECT_NE(pop->A(1).EBV, 7.5);
    }
    for (int i = 0; i < 7; ++i) {
      if (i == 1) continue;
      EXPECT_NE(pop->A(i).EBV, 7.5) << "founder " << i << " is estimated";
    }
    // A kept founder draws nothing.
    if (c.Method != EBVBlup) {
      MyRnd.init_genrand(8);
      for (int i = 0; i < (c.Keeps ? 6 : 7); ++i) MyRnd.NormalRnd();
      EXPECT_EQ(MyRnd.genrand_real2(), next);
    }
    s.Pop = s.CurPop = &pop->P();
  }
}

// Generation statistics on hand-made values: mean and SD of EBV, correlations over all, each
// sex and the generation's parents.
TEST(EBVStatistics, RowHoldsMeanSDAndCorrelations) {
  SPopSpec spec;
  spec.FounderMales = 2;
  spec.FounderFemales = 3;
  Pop8 pop(spec, 10, 1);
  pop.AddGeneration(5);  // records 5..9, sexes m f m f m
  const double parentEBV[] = {0.4, -0.6, 0.2, 0.9, -0.3};
  for (int i = 0; i < 5; ++i) pop.A(i).EBV = parentEBV[i];
  const double ebv[] = {0.3, -0.1, 0.8, 0.2, -0.5};
  const double tbv[] = {0.5, 0.1, 0.4, -0.3, -0.2};
  for (int k = 0; k < 5; ++k) {
    pop.A(5 + k).EBV = ebv[k];
    pop.A(5 + k).Polygene = tbv[k];
  }
  pop.S->StoreEBVStat(1, 5, 9, true);
  const SGenStat& st = pop.P().Stat[1];
  auto column = [&](std::vector<int> idx, bool tbvCol) {
    std::vector<double> v;
    for (int i : idx) v.push_back(tbvCol ? pop.TBV(i) : pop.A(i).EBV);
    return v;
  };
  const std::vector<int> all = {5, 6, 7, 8, 9}, males = {5, 7, 9}, females = {6, 8};
  EXPECT_NEAR(st.EBVMean, 0.14, 1e-12);
  EXPECT_NEAR(st.EBVSD, std::sqrt(SampleVar(column(all, false))), 1e-12);
  EXPECT_NEAR(st.AccAll, Correlation(column(all, false), column(all, true)), 1e-12);
  EXPECT_NEAR(st.AccMale, Correlation(column(males, false), column(males, true)), 1e-12);
  EXPECT_NEAR(st.AccFemale, Correlation(column(females, false), column(females, true)), 1e-12);
  std::vector<int> sires, dams;
  for (auto* r : pop.SireLists[1]) sires.push_back(r->ID - 1);
  for (auto* r : pop.DamLists[1]) dams.push_back(r->ID - 1);
  ASSERT_EQ(sires.size(), 2u);
  EXPECT_NEAR(st.AccSire, Correlation(column(sires, false), column(sires, true)), 1e-12);
  EXPECT_NEAR(st.AccDam, Correlation(column(dams, false), column(dams, true)), 1e-12);
}

TEST(EBVStatistics, EmptySexAndSingleAnimalStoreZeros) {
  SPopSpec spec;
  spec.FounderMales = 0;
  spec.FounderFemales = 4;
  Pop8 pop(spec, 4, 1);
  for (int i = 0; i < 4; ++i) pop.A(i).EBV = 0.1 * i;
  pop.S->StoreEBVStat(0, 0, 3, false);
  const SGenStat& st = pop.P().Stat[0];
  EXPECT_EQ(st.AccMale, 0.0);
  EXPECT_NE(st.AccFemale, 0.0);
  EXPECT_EQ(st.AccSire, 0.0);  // no parent correlations at generation 0

  SGenStat& one = pop.P().Stat[1];
  pop.S->StoreEBVStat(1, 2, 2, false);
  EXPECT_NEAR(one.EBVMean, 0.2, 1e-15);
  EXPECT_EQ(one.EBVSD, 0.0);
  EXPECT_EQ(one.AccAll, 0.0);
}
