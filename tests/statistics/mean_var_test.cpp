// Means and SDs of a generation's animals, and the conversions of sums into means, variances
// and standard errors.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "output/stat_row.h"
#include "statistics/stat_fixture.h"

using orvak_test::AnimalSpec;
using orvak_test::StatFixture;

namespace {

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / v.size();
}

double SD(const std::vector<double>& v) {
  const double m = Mean(v);
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return std::sqrt(s / (v.size() - 1));
}

// Generation 0: two founders; generation 1: two males without records (when males have none)
// and three females. F values -1 (not computed), 0 and positive ones.
const std::vector<AnimalSpec> kAnimals = {
    {0, 1, true, -1.0, 0.50, 1.0, 0.5, 0.2, 0.3},
    {0, 0, true, 0.0, 0.60, 2.0, 1.0, 0.4, 0.6},
    {1, 1, false, 0.25, 0.70, 0.0, 0.0, 1.0, -0.5},
    {1, 0, true, 0.125, 0.40, 3.0, 1.5, 0.8, 0.7},
    {1, 1, false, 0.0, 0.90, 0.0, 0.0, -0.6, 0.1},
    {1, 0, true, 0.5, 0.30, -1.0, -2.0, 0.5, 0.5},
    {1, 0, true, 0.0, 0.20, 4.5, 2.5, 0.1, 1.9},
};

}  // namespace

template <class T>
class ComputeMeanVarTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ComputeMeanVarTest, Widths);

TYPED_TEST(ComputeMeanVarTest, GenerationRowAgainstDirectFormulas) {
  for (bool maleRec : {true, false}) {
    SCOPED_TRACE(maleRec ? "males have records" : "only females have records");
    std::vector<AnimalSpec> animals = kAnimals;
    // With male records every animal carries its phenotype.
    if (maleRec)
      for (AnimalSpec& a : animals) a.HasRec = true, a.Phen += 0.5, a.Res += 0.25;
    StatFixture<TypeParam> f(animals, 1);
    f.sim->MaleRec = maleRec;
    f.sim->ComputeMeanVar(1, 2, 6);
    const SGenStat& s = f.stat[1];

    std::vector<double> homo, poly, qtl, tbv, phen, res;
    for (int i = 2; i <= 6; ++i) {
      const AnimalSpec& a = animals[i];
      homo.push_back(a.Homo);
      poly.push_back(a.Polygene);
      qtl.push_back(a.QTL);
      tbv.push_back(a.Polygene + a.QTL);
      if (a.HasRec) phen.push_back(a.Phen), res.push_back(a.Res);
    }
    EXPECT_EQ(phen.size(), maleRec ? 5u : 3u);
    EXPECT_EQ(s.NInbred, 3);
    EXPECT_DOUBLE_EQ(s.SumF, 0.875);
    EXPECT_DOUBLE_EQ(s.SumF2, 0.25 * 0.25 + 0.125 * 0.125 + 0.25);
    const struct {
      const char* name;
      double mean, sd;
      const std::vector<double>& v;
    } cols[] = {{"homo", s.HomoMean, s.HomoSD, homo}, {"poly", s.PolyMean, s.PolySD, poly},
                {"qtl", s.QTLMean, s.QTLSD, qtl},     {"tbv", s.TBVMean, s.TBVSD, tbv},
                {"phen", s.PhenMean, s.PhenSD, phen}, {"res", s.ResMean, s.ResSD, res}};
    for (const auto& c : cols) {
      SCOPED_TRACE(c.name);
      EXPECT_NEAR(c.mean, Mean(c.v), 1e-12);
      EXPECT_NEAR(c.sd, SD(c.v), 1e-12);
    }
  }
}

TYPED_TEST(ComputeMeanVarTest, OverallRowCountsTheRecordedAnimals) {
  StatFixture<TypeParam> f(kAnimals, 1);
  f.sim->MaleRec = false;
  f.sim->ComputeMeanVar(2, 0, 6);
  const SGenStat& s = f.stat[2];
  // Five recorded animals: the two founders and the three females of generation 1.
  std::vector<double> phen;
  for (const AnimalSpec& a : kAnimals)
    if (a.HasRec) phen.push_back(a.Phen);
  ASSERT_EQ(phen.size(), 5u);
  EXPECT_NEAR(s.PhenMean, Mean(phen), 1e-12);
  EXPECT_NEAR(s.PhenSD, SD(phen), 1e-12);
  EXPECT_EQ(s.NInbred, 3);
  EXPECT_EQ(s.NMale, 0);  // the Overall row's counts stay 0
}

// A generation of one animal, or without any record, gives finite values rather than NaN.
TYPED_TEST(ComputeMeanVarTest, TinyGenerationsStayFinite) {
  const std::vector<AnimalSpec> animals = {
      {0, 1, true, 0.0, 0.5, 1.5, 0.5, 0.2, 0.3},
      {1, 1, false, 0.1, 0.4, 0.0, 0.0, 0.7, 0.2},
  };
  StatFixture<TypeParam> f(animals, 1);
  f.sim->MaleRec = false;
  f.stat[0].NFemale = 0;
  f.sim->ComputeMeanVar(0, 0, 0);
  f.sim->ComputeMeanVar(1, 1, 1);
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    const SGenStat& s = f.stat[row];
    for (double v : {s.HomoSD, s.PolySD, s.QTLSD, s.TBVSD, s.PhenSD, s.ResSD, s.PhenMean,
                     s.ResMean})
      EXPECT_EQ(v, 0.0);
  }
  EXPECT_DOUBLE_EQ(f.stat[1].TBVMean, 0.9);
  EXPECT_EQ(f.stat[1].NInbred, 1);
}

TEST(StatRow, ClearingKeepsLDBinsAndClassCounts) {
  int counts[2] = {4, 5};
  SGenStat s{};
  s.NInbred = 3;
  s.SumF = 1.0;
  s.NSelectedFemales = 2;
  s.TBVSD = 0.5;
  s.AccDam = 0.7;
  s.NErrQTL = 9;
  s.LDBins[3].NPairs = 11;
  s.LitterSizeCounts = counts;
  ClearStatRow(s);
  EXPECT_EQ(s.NInbred, 0);
  EXPECT_EQ(s.SumF, 0.0);
  EXPECT_EQ(s.NSelectedFemales, 0);
  EXPECT_EQ(s.TBVSD, 0.0);
  EXPECT_EQ(s.AccDam, 0.0);
  EXPECT_EQ(s.NErrQTL, 0u);
  EXPECT_EQ(s.LDBins[3].NPairs, 11);
  EXPECT_EQ(s.LitterSizeCounts, counts);
}

struct SumsCase {
  const char* what;
  std::vector<double> values;
  double mean, var;
};

TEST(GetMeanVar, TurnsSumsIntoMeanAndSampleVariance) {
  const SumsCase cases[] = {
      {"three values", {1.0, 2.0, 6.0}, 3.0, 7.0},
      {"one value", {2.5}, 2.5, 0.0},
      {"no value", {}, 0.0, 0.0},
      {"equal values", {0.1, 0.1, 0.1, 0.1}, 0.1, 0.0},
      {"tiny mean", {3e-13, 3e-13}, 0.0, 0.0},
  };
  StatFixture<unsigned char> f({}, 0);
  for (const SumsCase& c : cases) {
    SCOPED_TRACE(c.what);
    SSumSS s{0.0, 0.0};
    for (double x : c.values) s.Sum += x, s.SumSq += x * x;
    f.sim->GetMeanVar(s, static_cast<int>(c.values.size()));
    EXPECT_NEAR(s.Sum, c.mean, 1e-15);
    EXPECT_NEAR(s.SumSq, c.var, 1e-12);
    EXPECT_GE(s.SumSq, 0.0);
  }
  // Squared deviations that cancel below zero by rounding give variance 0, not a negative one.
  SSumSS s{0.3, 0.3 * 0.3 / 3 - 1e-17};
  f.sim->GetMeanVar(s, 3);
  EXPECT_EQ(s.SumSq, 0.0);
}

TEST(MeanAndSE, StandardErrorOverReplicates) {
  struct Case {
    const char* what;
    std::vector<double> reps;
    double mean, se;
  } cases[] = {
      {"two replicates: half the difference", {1.25, 3.75}, 2.5, 1.25},
      {"equal replicates", {0.7, 0.7, 0.7}, 0.7, 0.0},
      {"equal replicates, large values", {1234.567, 1234.567, 1234.567, 1234.567}, 1234.567, 0.0},
      {"small spread on a large mean", {1000.0, 1000.0002}, 1000.0001, 1e-4},
      {"one replicate", {4.0}, 4.0, 0.0},
      {"none", {}, 0.0, 0.0},
      {"four replicates", {1, 2, 3, 4}, 2.5, std::sqrt(5.0 / 3.0) / 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SSumSS s{0.0, 0.0};
    for (double x : c.reps) s.Sum += x, s.SumSq += x * x;
    MeanAndSE(s, static_cast<int>(c.reps.size()));
    EXPECT_NEAR(s.Sum, c.mean, 1e-12);
    EXPECT_NEAR(s.SumSq, c.se, 0.05 * c.se + 1e-10);
  }
}

TEST(MeanSDFromSums, CountsBelowTwoAndValuesEqualInEveryAnimal) {
  EXPECT_EQ(MeanSDFromSums(0, 0.0, 0.0).Mean, 0.0);
  EXPECT_EQ(MeanSDFromSums(0, 0.0, 0.0).SD, 0.0);
  EXPECT_EQ(MeanSDFromSums(1, 0.25, 0.0625).Mean, 0.25);
  EXPECT_EQ(MeanSDFromSums(1, 0.25, 0.0625).SD, 0.0);
  const SMeanSD v = MeanSDFromSums(4, 1.0, 0.5);  // F = 0, 0, 0.5, 0.5
  EXPECT_DOUBLE_EQ(v.Mean, 0.25);
  EXPECT_DOUBLE_EQ(v.SD, std::sqrt(1.0 / 12.0));

  // One value in every animal, summed as the rows sum it: the residue of the sums (up to
  // 4.6e-16 here) must not come out as an SD of 0.00000001 or 0.00000002.
  const struct {
    int N;
    double F;
  } same[] = {{3, 0.3}, {13, 0.3}, {3, 0.7}, {40, 0.7}, {10, 0.2}, {1000, 0.7}};
  for (const auto& c : same) {
    SCOPED_TRACE(testing::Message() << c.N << " x " << c.F);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < c.N; ++i) s1 += c.F, s2 += c.F * c.F;
    EXPECT_EQ(MeanSDFromSums(c.N, s1, s2).SD, 0.0);
  }
  // A real spread of one part in a million of such values is kept.
  double s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < 40; ++i) {
    const double f = i % 2 ? 0.7 : 0.7000007;
    s1 += f, s2 += f * f;
  }
  EXPECT_NEAR(MeanSDFromSums(40, s1, s2).SD, 0.00000035 * std::sqrt(40.0 / 39.0), 1e-9);
}
