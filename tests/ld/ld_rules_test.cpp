// Allele classes of a sampled marker, the distance bins, and the measures of one pair.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output/ld_rules.h"

namespace {

struct ClassCase {
  const char* Name;
  std::vector<int> Count;  // allele counts of codes 1 .. n
  double Maft;
  int WantClasses;  // 0: refused
};
const ClassCase kClassCases[] = {
    {"two common alleles", {30, 70}, 0.05, 2},
    {"minor allele below maft", {96, 4}, 0.05, 0},
    {"pool below maft", {50, 47, 3}, 0.05, 0},
    {"pool of two rare alleles in bounds", {50, 30, 10, 10}, 0.15, 3},
    {"pool at its bound (0.3) is refused", {50, 20, 15, 15}, 0.2, 0},
    {"pool just under the bound", {51, 20, 15, 14}, 0.2, 3},
    {"absent allele adds nothing", {60, 40, 0}, 0.05, 2},
    {"pool bound above maft 0.25", {56, 11, 11, 11, 11}, 0.4, 0},  // pool 0.44 >= 0.43125
    {"pool in bounds above maft 0.25", {59, 21, 20}, 0.4, 2},       // pool 0.41 < 0.43125
    {"monomorphic", {100, 0}, 0.05, 0},
    // Pools of exactly maft and exactly the bound whose frequencies, summed in allele order,
    // round to 0.049999999999999996 and 0.19999999999999996.
    {"pool of exactly maft", {2, 200, 15, 180, 3}, 0.05, 3},
    {"pool of exactly the bound", {11, 160, 18, 15, 18, 160, 18}, 0.05, 0},
};

TEST(LDRules, AlleleClasses) {
  for (const ClassCase& c : kClassCases) {
    SCOPED_TRACE(c.Name);
    const int n = static_cast<int>(c.Count.size());
    std::vector<int> count(1, 0);
    count.insert(count.end(), c.Count.begin(), c.Count.end());
    int total = 0;
    for (int x : c.Count) total += x;
    std::vector<double> freq(n + 1, -1);
    EXPECT_EQ(LDAlleleClasses(count.data(), n, total, c.Maft, freq.data()), c.WantClasses);
    if (c.WantClasses == 0) continue;
    double sum = 0;
    for (int a = 1; a <= n; ++a) {
      const double f = static_cast<double>(count[a]) / total;
      EXPECT_EQ(freq[a - 1], f >= c.Maft ? f : 0.0) << "allele " << a;
      sum += freq[a - 1];
    }
    EXPECT_NEAR(sum + freq[n], 1.0, 1e-12) << "the pool holds the rest";
  }
}

TEST(LDRules, DistanceBins) {
  const struct {
    double D;
    int Bin;
  } cases[] = {{0, 0},      {0.0499, 0}, {0.05, 1},  {0.15, 2},  {0.99, 10}, {1, 11},
               {4.999, 14}, {5, 15},     {7.9, 16},  {79.99, 25}, {80, 26},  {100, 26}};
  for (const auto& c : cases) EXPECT_EQ(LDBinOf(c.D), c.Bin) << "d = " << c.D;
  EXPECT_DOUBLE_EQ(LDPoolBound(0.1), 0.2);
  EXPECT_DOUBLE_EQ(LDPoolBound(0.25), 0.3);
  EXPECT_DOUBLE_EQ(LDPoolBound(0.4), 0.4 + 0.05 * 0.25 / 0.4);
}

// Two bi-allelic markers: the textbook |D'| and r2 from a 2 x 2 table, and X2' = r2.
TEST(LDRules, BiallelicPairGivesTextbookMeasures) {
  const struct {
    int AB, Ab, aB, ab;
  } tables[] = {{40, 10, 10, 40}, {5, 45, 30, 20}, {25, 25, 25, 25}, {50, 0, 0, 50},
                {12, 3, 60, 25}};
  for (const auto& t : tables) {
    SCOPED_TRACE(testing::Message() << t.AB << " " << t.Ab << " " << t.aB << " " << t.ab);
    const int n = t.AB + t.Ab + t.aB + t.ab;
    const double pA = double(t.AB + t.Ab) / n, pB = double(t.AB + t.aB) / n;
    const double p[3] = {pA, 1 - pA, 0}, q[3] = {pB, 1 - pB, 0};
    const int cell[9] = {t.AB, t.Ab, 0, t.aB, t.ab, 0, 0, 0, 0};
    const LDMeasures m = LDPairMeasures(p, 2, 2, q, 2, 2, cell, 3, n);
    const double D = double(t.AB) / n - pA * pB;
    const double dmax = D < 0 ? std::min(pA * pB, (1 - pA) * (1 - pB))
                              : std::min(pA * (1 - pB), (1 - pA) * pB);
    const double r2 = D * D / (pA * (1 - pA) * pB * (1 - pB));
    EXPECT_NEAR(m.DPrime, std::fabs(D / dmax), 1e-12);
    EXPECT_NEAR(m.R2, r2, 1e-12);
    EXPECT_NEAR(m.X2Prime, r2, 1e-12);
  }
}

}  // namespace
