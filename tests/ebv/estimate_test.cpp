// Breeding values of a generation: BLUP through the solver with its console line and parent
// averages, the approximate method's progeny-test rules, and the given-accuracy draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ebv_harness.h"
#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "foundation/print_warn.h"
#include "reference/blup_dense_ref.h"
#include "support/run_binary.h"

using namespace ebv_test;

namespace {

template <class T>
std::vector<double> Dense(const CEBVPop<T>& pop, double lambda) {
  std::vector<int> sire, dam;
  std::vector<bool> hasRec;
  std::vector<double> y;
  pop.Columns(sire, dam, hasRec, y);
  return RefDenseBlup(sire, dam, hasRec, y, lambda);
}

// Three generations of a small population, ready for its last generation's estimation.
template <class T>
std::unique_ptr<CEBVPop<T>> SmallPop(EEBVMethod method, unsigned seed = 5) {
  auto pop = std::make_unique<CEBVPop<T>>(SPopSpec(), 60, seed);
  for (int g = 0; g < 3; ++g) pop->AddGeneration(14);
  pop->P().EBVMethod = method;
  return pop;
}

}  // namespace

TEST(BlupEstimation, SolvesTheWholePedigreeAndPrintsTheIterations) {
  auto pop = SmallPop<unsigned char>(EBVBlup);
  const SGenRec& g = pop->GenRecs[3];
  const auto run = orvak_test::RunInChild([&]() -> int {
    pop->S->EstimateEBV(3, g.First, g.Last);
    return 0;
  });
  char want[64];
  pop->S->EstimateEBV(3, g.First, g.Last);
  std::snprintf(want, sizeof want, ", BLUP: converged %-4d", pop->S->MME.NoIter);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, want);
  EXPECT_EQ(run.Err, "");

  // lambda = VarRes / VA = 0.75 / 0.25; every entry of the pedigree gets its solution.
  const std::vector<double> ref = Dense(*pop, 3.0);
  const std::vector<double> got = pop->EBVs();
  for (std::size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(got[i], ref[i], 1e-8) << i + 1;
  EXPECT_EQ(pop->S->MME.Rhs, nullptr);
}

TEST(BlupEstimation, ParentAverageReplacesTheNewbornsSolutions) {
  auto pop = SmallPop<unsigned char>(EBVBlup);
  pop->P().BlupPa = true;
  const SGenRec& g = pop->GenRecs[3];
  pop->S->EstimateEBV(3, g.First, g.Last);
  const std::vector<double> ref = Dense(*pop, 3.0);
  for (int i = 0; i < g.First; ++i) EXPECT_NEAR(pop->A(i).EBV, ref[i], 1e-8) << i + 1;
  for (int i = g.First; i <= g.Last; ++i) {
    const SRec<unsigned char>& r = pop->A(i);
    EXPECT_DOUBLE_EQ(r.EBV, 0.5 * (r.Sire->EBV + r.Dam->EBV)) << i + 1;
  }
}

TEST(BlupEstimation, NoAdditiveVarianceGivesZeroValues) {
  auto pop = SmallPop<unsigned char>(EBVBlup);
  pop->P().VarA = 0.0;
  const SGenRec& g = pop->GenRecs[3];
  const auto run = orvak_test::RunInChild([&]() -> int {
    pop->S->EstimateEBV(3, g.First, g.Last);
    for (double e : pop->EBVs())
      if (e != 0.0) return 3;
    return 0;
  });
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, ", BLUP: converged 0   ");
}

// Without residual variance (h2 = 1) the solutions are the limit of those with a little of it
// on the same population: recorded animals keep their phenotypes, and the males, without
// records, are regressed on their recorded relatives instead of being left at 0.
TEST(BlupEstimation, FullHeritabilityIsTheLimitOfHeritabilityNearOne) {
  const double h2s[] = {1.0, 0.99999};
  std::vector<double> ebv[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(testing::Message() << "h2 " << h2s[k]);
    SPopSpec spec;
    spec.MaleRec = false;
    CEBVPop<unsigned char> pop(spec, 60, 5);
    for (int g = 0; g < 3; ++g) pop.AddGeneration(14);
    SimClass<unsigned char>& s = *pop.S;
    s.H2 = h2s[k];
    s.QTLH2 = 0.1;
    s.PhVar = 1.0;
    s.DeriveVariances();
    pop.P().EBVMethod = EBVBlup;
    pop.P().VarA = s.VarPoly + s.VarQTL;
    const SGenRec& g = pop.GenRecs[3];
    s.EstimateEBV(3, g.First, g.Last);
    EXPECT_TRUE(s.MME.Converged);
    ebv[k] = pop.EBVs();
    if (k > 0) continue;
    int regressed = 0;
    for (int i = 0; i <= g.Last; ++i) {
      const SRec<unsigned char>& r = pop.A(i);
      if (r.HasRec)
        EXPECT_EQ(r.EBV, r.Phen) << "animal " << r.ID;
      else
        regressed += r.EBV != 0.0 ? 1 : 0;
    }
    EXPECT_GT(regressed, 0);
  }
  for (std::size_t i = 0; i < ebv[0].size(); ++i)
    EXPECT_NEAR(ebv[0][i], ebv[1][i], 1e-3) << "animal " << i + 1;
}

// The approximate method on a hand-made generation: sire 1 with 3 recorded progeny now and 5 in
// all (mnp_male 10: the 5 missing ones simulated), dam 1 with enough progeny (mnp_female 0), a
// sire and a dam whose only offspring has no record keep their values; female newborns take
// the parent average.
TEST(ApproxEstimation, ParentsAndNewbornsFollowTheProgenyTestRules) {
  SPopSpec spec;
  spec.FounderMales = 2;
  spec.FounderFemales = 2;
  spec.MaleRec = false;
  CEBVPop<unsigned char> pop(spec, 8, 1);
  SimClass<unsigned char>& s = *pop.S;
  // Offspring 4-7: three females of sire 0 x dam 2, one male (no record) of 1 x 3.
  pop.AddGeneration(4);
  const int sires[] = {0, 0, 0, 1}, dams[] = {2, 2, 2, 3}, sexes[] = {0, 0, 0, 1};
  for (int k = 0; k < 4; ++k) {
    SRec<unsigned char>& r = pop.A(4 + k);
    r.Sire = &pop.A(sires[k]);
    r.Dam = &pop.A(dams[k]);
    r.Sex = sexes[k];
    r.HasRec = r.Sex == 0;
    pop.PedIdx[r.ID]->Sire = pop.PedIdx[sires[k] + 1];
    pop.PedIdx[r.ID]->Dam = pop.PedIdx[dams[k] + 1];
  }
  CPopulation<unsigned char>& p = pop.P();
  p.EBVMethod = EBVApprox;
  p.MnpMale = 10;
  p.MnpFemale = 0;
  pop.SireLists[1] = {&pop.A(0), &pop.A(1)};
  pop.DamLists[1] = {&pop.A(2), &pop.A(3)};
  pop.GenRecs[1].NoSires = pop.GenRecs[1].NoDams = 2;
  pop.UseParents(1);
  SRec<unsigned char> &s0 = pop.A(0), &s1 = pop.A(1), &d0 = pop.A(2), &d1 = pop.A(3);
  s0.NMPrg = 1;  // male progeny have no records here: not counted
  s0.NFPrg = 5;  // 3 now, 2 earlier
  s0.EBVSum = 1.7;
  d0.NFPrg = 4;
  d0.EBVSum = -0.4;
  s1.EBV = 0.9;
  d1.EBV = -0.2;

  MyRnd.init_genrand(77);
  s.EstimateEBV(1, 4, 7);

  const double sigma = std::sqrt(0.75 * 0.25 + 0.75), k = (4.0 - 0.25) / 0.25;
  MyRnd.init_genrand(77);
  const double z1 = MyRnd.NormalRnd(), z2 = MyRnd.NormalRnd(), z3 = MyRnd.NormalRnd();
  const double z4 = MyRnd.NormalRnd();
  const double t0 = pop.TBV(0), t2 = pop.TBV(2);
  const double sum0 = 1.7 + 3 * (t0 + 2 * sigma / std::sqrt(3.0) * z1);
  EXPECT_NEAR(s0.EBVSum, sum0, 1e-12);
  EXPECT_NEAR(s0.EBV, (sum0 + 5 * (t0 + 2 * sigma / std::sqrt(5.0) * z2)) / (10 + k), 1e-12);
  const double sum2 = -0.4 + 3 * (t2 + 2 * sigma / std::sqrt(3.0) * z3);
  EXPECT_NEAR(d0.EBVSum, sum2, 1e-12);
  EXPECT_NEAR(d0.EBV, sum2 / (4 + k), 1e-12);
  EXPECT_EQ(s1.EBV, 0.9);
  EXPECT_EQ(d1.EBV, -0.2);
  EXPECT_EQ(s1.EBVSum, 0.0);
  EXPECT_EQ(d1.EBVSum, 0.0);
  // Newborns in record order: females the parent average of the updated parents, the male a
  // virtual test on 10 progeny.
  for (int i = 4; i <= 6; ++i) EXPECT_DOUBLE_EQ(pop.A(i).EBV, 0.5 * (s0.EBV + d0.EBV));
  EXPECT_NEAR(pop.A(7).EBV, (pop.TBV(7) + 2 * sigma / std::sqrt(10.0) * z4) * 10 / (10 + k), 1e-12);
  // Nothing more was drawn.
  const double next = MyRnd.NormalRnd();
  MyRnd.init_genrand(77);
  for (int i = 0; i < 4; ++i) MyRnd.NormalRnd();
  EXPECT_EQ(MyRnd.NormalRnd(), next);
}

// A virtual progeny test on u progeny has accuracy sqrt(u / (u + k)) and is unbiased: the
// regression of TBV on EBV is 1.
TEST(ApproxEstimation, VirtualProgenyTestHasTheoreticalAccuracy) {
  SPopSpec spec;
  spec.FounderMales = spec.FounderFemales = 10;
  spec.IndependentTBV = true;
  CEBVPop<unsigned char> pop(spec, 6020, 21);
  pop.AddGeneration(6000);
  CPopulation<unsigned char>& p = pop.P();
  p.EBVMethod = EBVApprox;
  p.MnpMale = 10;
  p.MnpFemale = 40;
  MyRnd.init_genrand(4);
  pop.S->EstimateEBV(1, 20, 6019);
  const double k = 15.0;
  for (int sex = 0; sex <= 1; ++sex) {
    const double u = sex == 1 ? 10.0 : 40.0;
    std::vector<double> e, t;
    for (int i = 20; i < 6020; ++i)
      if (pop.A(i).Sex == sex) {
        e.push_back(pop.A(i).EBV);
        t.push_back(pop.TBV(i));
      }
    SCOPED_TRACE(testing::Message() << "u = " << u);
    const double acc = std::sqrt(u / (u + k));
    EXPECT_NEAR(Correlation(e, t), acc, 0.025);
    EXPECT_NEAR(sex == 1 ? p.Stat[1].AccMale : p.Stat[1].AccFemale, acc, 0.025);
    double me = 0, mt = 0, cov = 0, ve = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      me += e[i] / e.size();
      mt += t[i] / e.size();
    }
    for (std::size_t i = 0; i < e.size(); ++i) {
      cov += (e[i] - me) * (t[i] - mt);
      ve += (e[i] - me) * (e[i] - me);
    }
    EXPECT_NEAR(cov / ve, 1.0, 0.08) << "regression of TBV on EBV";
  }
}

TEST(ApproxEstimation, FoundersCannotBeEstimatedThisWay) {
  auto pop = SmallPop<unsigned char>(EBVApprox);
  const auto run = orvak_test::RunInChild([&]() -> int {
    pop->S->EstimateEBV_Approx(0, 0, 9);
    return 0;
  });
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, AbortText("EstimateEBV_Approx: EBV for founders cannot be computed in this "
                               "function.\n"));
}

// Given accuracy r: corr(EBV, TBV) = r when TBV has variance VA, and the range's mean EBV is
// its mean TBV.
TEST(AccurEstimation, DrawsWithTheGivenAccuracy) {
  struct {
    double Accur, AccurMale, AccurFemale;
  } const cases[] = {{0.6, -1, -1}, {0.0, -1, -1}, {-1, 0.9, 0.3}, {-1, 0.2, 0.75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "accur " << c.Accur << ", male " << c.AccurMale
                                    << ", female " << c.AccurFemale);
    SPopSpec spec;
    spec.IndependentTBV = true;
    CEBVPop<unsigned char> pop(spec, 6010, 9);
    pop.AddGeneration(6000);
    CPopulation<unsigned char>& p = pop.P();
    p.EBVMethod = EBVAccur;
    p.Accur = c.Accur;
    p.AccurMale = c.AccurMale;
    p.AccurFemale = c.AccurFemale;
    pop.S->EstimateEBV(1, 10, 6009);
    const SGenStat& st = p.Stat[1];
    const double male = c.Accur > -1 ? c.Accur : c.AccurMale;
    const double female = c.Accur > -1 ? c.Accur : c.AccurFemale;
    EXPECT_NEAR(st.AccMale, male, 0.04);
    EXPECT_NEAR(st.AccFemale, female, 0.04);
    double sumE = 0, sumT = 0, ss = 0;
    for (int i = 10; i < 6010; ++i) {
      sumE += pop.A(i).EBV;
      sumT += pop.TBV(i);
    }
    EXPECT_NEAR(sumE, sumT, 1e-9);
    for (int i = 10; i < 6010; ++i) ss += std::pow(pop.A(i).EBV - sumE / 6000, 2);
    // Var(EBV) = r^2 VA + (1 - r^2) VA = VA.
    EXPECT_NEAR(ss / 5999, 0.25, 0.02);
  }
}

TEST(AccurEstimation, AccuracyOneGivesTheTrueValues) {
  auto pop = SmallPop<unsigned char>(EBVAccur);
  pop->P().Accur = 1.0;
  const SGenRec& g = pop->GenRecs[3];
  pop->S->EstimateEBV(3, g.First, g.Last);
  for (int i = g.First; i <= g.Last; ++i) EXPECT_NEAR(pop->A(i).EBV, pop->TBV(i), 1e-12);
  EXPECT_NEAR(pop->P().Stat[3].AccAll, 1.0, 1e-12);
}

TEST(Estimation, NoMethodLeavesValuesAndStatisticsAlone) {
  auto pop = SmallPop<unsigned char>(EBVNone);
  for (int i = 0; i < 52; ++i) pop->A(i).EBV = 0.5;
  pop->S->EstimateEBV_Base();
  pop->S->EstimateEBV(3, 38, 51);
  for (double e : pop->EBVs()) EXPECT_EQ(e, 0.5);
  for (const SGenStat& st : pop->Stats) {
    EXPECT_EQ(st.EBVMean, 0.0);
    EXPECT_EQ(st.EBVSD, 0.0);
    EXPECT_EQ(st.AccAll, 0.0);
  }
}

TEST(Estimation, BothAlleleWidthsGiveIdenticalValues) {
  for (EEBVMethod method : {EBVApprox, EBVBlup, EBVAccur}) {
    SCOPED_TRACE(method);
    auto narrow = SmallPop<unsigned char>(method);
    auto wide = SmallPop<unsigned short>(method);
    narrow->P().MnpMale = wide->P().MnpMale = 8;
    narrow->P().Accur = wide->P().Accur = 0.7;
    MyRnd.init_genrand(3);
    narrow->S->EstimateEBV(3, 38, 51);
    const double nextNarrow = MyRnd.genrand_real2();
    MyRnd.init_genrand(3);
    wide->S->EstimateEBV(3, 38, 51);
    EXPECT_EQ(MyRnd.genrand_real2(), nextNarrow);
    EXPECT_EQ(narrow->EBVs(), wide->EBVs());
  }
}

// A right-hand side that no estimate can settle on (a NaN record) runs one iteration per
// equation, keeps the last solutions and defers one counted warning.
TEST(BlupEstimation, NotConvergedIsPrintedAndWarnedOnce) {
  auto pop = SmallPop<unsigned char>(EBVBlup);
  pop->A(3).Phen = std::nan("");
  const SGenRec& g = pop->GenRecs[3];
  const int n = pop->S->Inbred.NoPed;
  const auto run = orvak_test::RunInChild([&]() -> int {
    const int before = NoWarn;
    PW.Len = 0;
    pop->S->EstimateEBV(3, g.First, g.Last);
    const std::string pending(PW.Data, PW.Len);
    const std::string want =
        "Warning - solutions were not converged after " + std::to_string(n) + " iterations.\n";
    if (pending != want) return 2;
    return NoWarn == before + 1 && pop->S->MME.NoIter == n ? 0 : 3;
  });
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, ", BLUP: not converged");
}
