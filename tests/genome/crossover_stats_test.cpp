// Crossover draws over many gametes: counts against theory and the shape of the positions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/my_rnd.h"
#include "genome_fixture.h"

namespace {

using genome_test::ChromSpec;
using genome_test::Genome;

// With a 0.5 coin per parent and chromosome, a gamete has no crossover with probability
// 0.5 + 0.5 exp(-m) and 0.5 m crossovers on average, m = length x scale / 100 x multiplier.
TEST(CrossoverCounts, FollowTheCoinAndPoissonRule) {
  struct Case {
    double len, maleScale, femaleScale, multiplier;
  };
  const Case cases[] = {{150, 2.0, 1.0, 1.0}, {80, 1.0, 0.5, 2.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "length " << k.len << ", multiplier " << k.multiplier);
    Genome<unsigned char> g({{k.len, {{'M', 1}, {'M', k.len - 1}}}});
    SimClass<unsigned char>& s = *g.sim;
    s.Chrom[0].MaleMapScale = k.maleScale;
    s.Chrom[0].FemaleMapScale = k.femaleScale;
    s.MeanCrossover = k.multiplier;
    SRec<unsigned char>* sire = g.Animal("11", "22", 1);
    SRec<unsigned char>* dam = g.Animal("33", "44", 0);
    SRec<unsigned char>* c = g.Animal();
    c->Sire = sire;
    c->Dam = dam;
    std::vector<SCrossoP> cp(1);
    CMyRnd rnd;
    const int n = 100000;
    long none[2] = {0, 0}, total[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
      rnd.init_genrand(1000 + i);
      s.Meiosis(c, &rnd, cp.data(), nullptr);
      const int got[2] = {cp[0].NoSire, cp[0].NoDam};
      for (int p = 0; p < 2; ++p) {
        none[p] += got[p] == 0;
        total[p] += got[p];
      }
    }
    const double scale[2] = {k.maleScale, k.femaleScale};
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(p == 0 ? "sire" : "dam");
      const double m = k.len * scale[p] / 100 * k.multiplier;
      const double p0 = 0.5 + 0.5 * std::exp(-m);
      const double mean = 0.5 * m;
      const double varCount = 0.5 * (m + m * m) - mean * mean;
      // Five standard errors: a rule without the coin or without the scale is far outside.
      EXPECT_NEAR(static_cast<double>(none[p]) / n, p0, 5 * std::sqrt(p0 * (1 - p0) / n));
      EXPECT_NEAR(static_cast<double>(total[p]) / n, mean, 5 * std::sqrt(varCount / n));
    }
  }
}

// Positions lie on the 1e-6 grid between 1e-4 and length - 1e-4, strictly ascending; ties on a
// short chromosome are redrawn; a gamete with more than 300 crossovers grows its array.
TEST(CrossoverPositions, AreOnTheGridDistinctAndInside) {
  struct Case {
    const char* name;
    double len, scale, multiplier;
  };
  const Case cases[] = {
      {"1 cM chromosome", 1, 1, 5},
      {"ties on a 100-point grid", 3e-4, 1, 5e7},
      {"more than 300 crossovers", 10000, 5, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Genome<unsigned short> g({{k.len, {{'M', k.len / 2}}}});
    g.sim->MeanCrossover = k.multiplier;
    std::vector<double> pos(300);
    CMyRnd rnd;
    int most = 0;
    for (int i = 0; i < 300; ++i) {
      rnd.init_genrand(i + 1);
      short n = -1;
      g.sim->SampleCrossoPos(0, n, pos, k.scale, &rnd);
      ASSERT_GE(n, 0);
      ASSERT_LE(static_cast<std::size_t>(n), pos.size());
      if (n > most) most = n;
      for (int j = 0; j < n; ++j) {
        EXPECT_GE(pos[j], 1e-4 - 1e-12);
        EXPECT_LE(pos[j], k.len - 1e-4 + 1e-12);
        const double steps = (pos[j] - 1e-4) * 1e6;
        EXPECT_NEAR(steps, std::round(steps), 1e-3);
        if (j > 0) {
          EXPECT_LT(pos[j - 1], pos[j]);
        }
      }
    }
    if (k.len == 10000) {
      EXPECT_GT(most, 300);
    } else if (k.len == 3e-4) {
      EXPECT_GT(most, 20);
    }
  }
}

TEST(CrossoverPositions, ShortChromosomeCannotHoldMoreCrossoversThanGridPoints) {
  Genome<unsigned char> g({{2.05e-4, {{'M', 1e-4}}}});  // five grid steps inside
  g.sim->MeanCrossover = 1e8;
  std::vector<double> pos(300);
  CMyRnd rnd;
  rnd.init_genrand(5);
  short n = 0;
  g.sim->SampleCrossoPos(0, n, pos, 1, &rnd);
  EXPECT_EQ(n, 5);
}

TEST(CrossoverPositions, MultiplierZeroDrawsNothing) {
  Genome<unsigned char> g({{100, {{'M', 1}}}});
  g.sim->MeanCrossover = 0;
  std::vector<double> pos(300);
  CMyRnd rnd, twin;
  rnd.init_genrand(9);
  twin.init_genrand(9);
  short n = 3;
  g.sim->SampleCrossoPos(0, n, pos, 1, &rnd);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rnd.RandUInt32(), twin.RandUInt32());
}

// Complete interference over the whole chromosome leaves exactly one of any close pair; partial
// interference removes a pair at distance d with probability (1 - d/I)^2.
TEST(CrossoverInterference, ThinsClosePairs) {
  Genome<unsigned char> g({{100, {{'M', 1}}}});
  SimClass<unsigned char>& s = *g.sim;
  s.MeanCrossover = 3;
  s.Interference = 100;
  s.CompleteInterference = true;
  std::vector<double> pos(300);
  CMyRnd rnd;
  int ones = 0;
  for (int i = 0; i < 2000; ++i) {
    rnd.init_genrand(i + 1);
    short n = 0;
    s.SampleCrossoPos(0, n, pos, 1, &rnd);
    EXPECT_LE(n, 1);
    ones += n == 1;
  }
  EXPECT_GT(ones, 1800);  // P(no crossover) = exp(-3)

  // Without complete interference a pair survives as often as the rule says: for two uniform
  // places on [0, L] with I = L, P(keep both) = E[1 - (1 - d/L)^2] = 1/2. Only gametes whose
  // Poisson draw gave exactly two crossovers count (a twin generator peeks at that draw).
  s.CompleteInterference = false;
  long pairs = 0, kept = 0;
  s.MeanCrossover = 2;
  for (int i = 0; i < 200000; ++i) {
    rnd.init_genrand(i + 1);
    CMyRnd probe;
    probe.init_genrand(i + 1);
    if (probe.PoissRnd(2.0) != 2) continue;
    short n = 0;
    s.SampleCrossoPos(0, n, pos, 1, &rnd);
    ++pairs;
    kept += n == 2;
  }
  ASSERT_GT(pairs, 40000);
  EXPECT_NEAR(static_cast<double>(kept) / pairs, 0.5, 5 * std::sqrt(0.25 / pairs));
}

}  // namespace
