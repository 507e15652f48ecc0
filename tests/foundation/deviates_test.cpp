// Deviates against theory: moments over many draws, and for the discrete ones the whole
// distribution by a chi-square test. Fixed seeds, tolerances of several standard errors.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/my_rnd.h"

namespace {

struct MomentCase {
  std::string name;
  std::function<double(CMyRnd&)> draw;
  double mean, var;
  double kurtosis;  // excess kurtosis, for the standard error of the variance
};

TEST(Deviates, MeanAndVarianceMatchTheory) {
  const double lambda12 = 12.0;
  const std::vector<MomentCase> cases = {
      {"normal", [](CMyRnd& r) { return r.NormalRnd(); }, 0.0, 1.0, 0.0},
      {"poisson 0.3", [](CMyRnd& r) { return r.PoissRnd(0.3); }, 0.3, 0.3, 1 / 0.3},
      {"poisson 7.5", [](CMyRnd& r) { return r.PoissRnd(7.5); }, 7.5, 7.5, 1 / 7.5},
      {"poisson 12", [=](CMyRnd& r) { return r.PoissRnd(lambda12); }, 12, 12, 1 / 12.0},
      {"poisson 250", [](CMyRnd& r) { return r.PoissRnd(250); }, 250, 250, 1 / 250.0},
      {"binomial 0.3 x 10", [](CMyRnd& r) { return r.BinomialRnd(0.3, 10); }, 3, 2.1, -0.5},
      {"binomial 0.7 x 10", [](CMyRnd& r) { return r.BinomialRnd(0.7, 10); }, 7, 2.1, -0.5},
      // n p below 1: drawn as a Poisson deviate of mean n p
      {"binomial 0.01 x 60", [](CMyRnd& r) { return r.BinomialRnd(0.01, 60); }, 0.6, 0.6, 1 / 0.6},
      {"binomial 0.99 x 60", [](CMyRnd& r) { return r.BinomialRnd(0.99, 60); }, 59.4, 0.6, 1 / 0.6},
      {"binomial 0.3 x 100", [](CMyRnd& r) { return r.BinomialRnd(0.3, 100); }, 30, 21, 0.0},
      {"binomial 0.8 x 500", [](CMyRnd& r) { return r.BinomialRnd(0.8, 500); }, 400, 80, 0.0},
      {"gamma 0.4", [](CMyRnd& r) { return r.GRand(0.4); }, 0.4, 0.4, 6 / 0.4},
      {"gamma 0.9", [](CMyRnd& r) { return r.GRand(0.9); }, 0.9, 0.9, 6 / 0.9},
      {"gamma 1", [](CMyRnd& r) { return r.GRand(1.0); }, 1, 1, 6.0},
      {"gamma 2.5", [](CMyRnd& r) { return r.GRand(2.5); }, 2.5, 2.5, 6 / 2.5},
      {"gamma 8", [](CMyRnd& r) { return r.GRand(8.0); }, 8, 8, 6 / 8.0},
      {"gamma 30", [](CMyRnd& r) { return r.GRand(30.0); }, 30, 30, 6 / 30.0},
  };
  const int n = 400000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMyRnd rnd;
    rnd.init_genrand(12345);
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
      double x = c.draw(rnd);
      sum += x;
      sum2 += x * x;
    }
    double mean = sum / n;
    double var = (sum2 - sum * sum / n) / (n - 1);
    double seMean = std::sqrt(c.var / n);
    double seVar = c.var * std::sqrt((2.0 + c.kurtosis) / n);
    EXPECT_NEAR(mean, c.mean, 5 * seMean);
    EXPECT_NEAR(var, c.var, 5 * seVar);
  }
}

struct PmfCase {
  std::string name;
  std::function<int(CMyRnd&)> draw;
  std::function<double(int)> logPmf;
  int lo, hi;  // support considered; the rest is merged into the tails
};

double LogPoisson(double m, int k) { return k * std::log(m) - m - std::lgamma(k + 1.0); }
double LogBinomial(double p, int n, int k) {
  return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
         k * std::log(p) + (n - k) * std::log1p(-p);
}

TEST(Deviates, DiscreteDeviatesFollowTheirDistribution) {
  const std::vector<PmfCase> cases = {
      {"poisson 3.5", [](CMyRnd& r) { return r.PoissRnd(3.5); },
       [](int k) { return LogPoisson(3.5, k); }, 0, 30},
      {"poisson 12", [](CMyRnd& r) { return r.PoissRnd(12); },
       [](int k) { return LogPoisson(12, k); }, 0, 60},
      {"poisson 40", [](CMyRnd& r) { return r.PoissRnd(40); },
       [](int k) { return LogPoisson(40, k); }, 0, 120},
      {"binomial 0.3 x 10", [](CMyRnd& r) { return r.BinomialRnd(0.3, 10); },
       [](int k) { return LogBinomial(0.3, 10, k); }, 0, 10},
      {"binomial 0.7 x 10", [](CMyRnd& r) { return r.BinomialRnd(0.7, 10); },
       [](int k) { return LogBinomial(0.7, 10, k); }, 0, 10},
      // Below one expected success in 25 or more trials the binomial is drawn as a Poisson
      // deviate of mean n p (capped at n).
      {"binomial 0.02 x 40", [](CMyRnd& r) { return r.BinomialRnd(0.02, 40); },
       [](int k) { return LogPoisson(0.8, k); }, 0, 40},
      {"binomial 0.3 x 100", [](CMyRnd& r) { return r.BinomialRnd(0.3, 100); },
       [](int k) { return LogBinomial(0.3, 100, k); }, 0, 100},
      {"binomial 0.9 x 200", [](CMyRnd& r) { return r.BinomialRnd(0.9, 200); },
       [](int k) { return LogBinomial(0.9, 200, k); }, 0, 200},
  };
  const int n = 300000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMyRnd rnd;
    rnd.init_genrand(777);
    std::vector<double> count(c.hi - c.lo + 1, 0.0);
    for (int i = 0; i < n; ++i) {
      int k = c.draw(rnd);
      ASSERT_GE(k, c.lo);
      ASSERT_LE(k, c.hi);
      count[k - c.lo] += 1;
    }
    // Bins with an expectation of at least 20; the others are pooled.
    double chi2 = 0, poolObs = 0, poolExp = 0;
    int df = -1;
    for (int k = c.lo; k <= c.hi; ++k) {
      double e = n * std::exp(c.logPmf(k));
      double o = count[k - c.lo];
      if (e >= 20) {
        chi2 += (o - e) * (o - e) / e;
        ++df;
      } else {
        poolObs += o;
        poolExp += e;
      }
    }
    if (poolExp >= 20) {
      chi2 += (poolObs - poolExp) * (poolObs - poolExp) / poolExp;
      ++df;
    }
    ASSERT_GT(df, 0);
    EXPECT_LT(chi2, df + 6 * std::sqrt(2.0 * df)) << "df " << df;
  }
}

TEST(Deviates, PoissonEdgeValues) {
  CMyRnd rnd;
  rnd.init_genrand(3);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rnd.PoissRnd(0.0), 0);
  // A mean far above the integer range is capped, not converted out of range.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(rnd.PoissRnd(1e12), 2147483647);
}

TEST(Deviates, BinomialAboveOneHalfCountsTheComplement) {
  // For fewer than 25 trials both directions count uniforms below min(p, 1 - p) on the same
  // draws, so p and 1 - p give counts that add up to n.
  CMyRnd a, b;
  a.init_genrand(5);
  b.init_genrand(5);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.BinomialRnd(0.7, 10), 10 - b.BinomialRnd(0.3, 10));
}

TEST(Deviates, GammaShapeChangesBetweenCallsKeepTheirOwnConstants) {
  // Alternating shapes must give the same distributions as one shape at a time.
  CMyRnd rnd;
  rnd.init_genrand(8);
  const int n = 200000;
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    s1 += rnd.GRand(0.5);
    s2 += rnd.GRand(6.0);
  }
  EXPECT_NEAR(s1 / n, 0.5, 5 * std::sqrt(0.5 / n));
  EXPECT_NEAR(s2 / n, 6.0, 5 * std::sqrt(6.0 / n));
}

}  // namespace
