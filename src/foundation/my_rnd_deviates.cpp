// Normal, Poisson, binomial and gamma deviates of CMyRnd, all built on genrand_real2.
#include <cmath>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"

namespace {
constexpr double kPi = 3.141592654;
}

// Lanczos approximation of ln Gamma(x) for x > 0.
double CMyRnd::LogGamma(double x) const {
  double y = x;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = kLogGammaSeries[0];
  for (int j = 1; j <= 6; ++j) ser += kLogGammaSeries[j] / ++y;
  return -tmp + std::log(2.5066282746310007 * ser / x);
}

double CMyRnd::NormalRnd() {
  double u1 = genrand_real2();
  double u2 = genrand_real2();
  double r = (u1 == 0.0) ? 0.0 : std::sqrt(-2.0 * std::log(u1));
  return r * std::sin(6.283184 * u2);
}

int CMyRnd::PoissRnd(double mean) {
  if (mean < 0.0) {
    Abort("in PoissRnd - The mean of Poisson should be equal to or larger than zero.\n");
  }
  double em;
  if (mean < 12.0) {
    if (mean != pOldMean_) {
      pOldMean_ = mean;
      pG_ = std::exp(-mean);
    }
    em = -1.0;
    double t = 1.0;
    do {
      em += 1.0;
      t *= genrand_real2();
    } while (t > pG_);
  } else {
    if (mean != pOldMean_) {
      pOldMean_ = mean;
      pSq_ = std::sqrt(2.0 * mean);
      pAlxm_ = std::log(mean);
      pG_ = mean * pAlxm_ - LogGamma(mean + 1.0);
    }
    double t, y;
    do {
      do {
        y = std::tan(kPi * genrand_real2());
        em = pSq_ * y + mean;
      } while (em < 0.0);
      em = std::floor(em);
      t = 0.9 * (1.0 + y * y) * std::exp(em * pAlxm_ - LogGamma(em + 1.0) - pG_);
    } while (genrand_real2() > t);
  }
  if (em > poissonCap_) em = poissonCap_;
  return static_cast<int>(em);
}

int CMyRnd::BinomialRnd(double pp, int n) {
  double p = (pp <= 0.5) ? pp : 1.0 - pp;
  double am = n * p;
  double bnl;
  if (n < 25) {
    bnl = 0.0;
    for (int j = 1; j <= n; ++j)
      if (genrand_real2() < p) bnl += 1.0;
  } else if (am < 1.0) {
    double g = std::exp(-am);
    double t = 1.0;
    int j;
    for (j = 0; j <= n; ++j) {
      t *= genrand_real2();
      if (t < g) break;
    }
    bnl = (j <= n) ? j : n;
  } else {
    if (n != bNold_) {
      bEn_ = n;
      bOldg_ = LogGamma(bEn_ + 1.0);
      bNold_ = n;
    }
    if (p != bPold_) {
      bPc_ = 1.0 - p;
      bPlog_ = std::log(p);
      bPclog_ = std::log(bPc_);
      bPold_ = p;
    }
    double sq = std::sqrt(2.0 * am * bPc_);
    double em, t, y;
    do {
      do {
        y = std::tan(kPi * genrand_real2());
        em = sq * y + am;
      } while (em < 0.0 || em >= bEn_ + 1.0);
      em = std::floor(em);
      t = 1.2 * sq * (1.0 + y * y) *
          std::exp(bOldg_ - LogGamma(em + 1.0) - LogGamma(bEn_ - em + 1.0) + em * bPlog_ +
                   (bEn_ - em) * bPclog_);
    } while (genrand_real2() > t);
    bnl = em;
  }
  if (p != pp) bnl = n - bnl;
  return static_cast<int>(bnl);
}

// Gamma deviate of shape a, scale 1: Ahrens and Dieter's GD for a >= 1 (normal deviate with
// squeeze, quotient and double-exponential rejection), GS for a < 1.
double CMyRnd::GRand(double a) {
  constexpr double q1 = 4.166669E-2, q2 = 2.083148E-2, q3 = 8.01191E-3, q4 = 1.44121E-3,
                   q5 = -7.388E-5, q6 = 2.4511E-4, q7 = 2.424E-4;
  constexpr double a1 = 0.3333333, a2 = -0.250003, a3 = 0.2000062, a4 = -0.1662921,
                   a5 = 0.1423657, a6 = -0.1367177, a7 = 0.1233795;
  constexpr double e1 = 1.0, e2 = 0.4999897, e3 = 0.166829, e4 = 4.07753E-2, e5 = 1.0293E-2;
  constexpr double sqrt32 = 5.656854249492381;

  auto expo = [this] { return -std::log(genrand_real2()); };
  auto quotient = [&](double t) {
    double v = t / (gS_ + gS_);
    if (std::fabs(v) <= 0.25)
      return gQ0_ + 0.5 * t * t * ((((((a7 * v + a6) * v + a5) * v + a4) * v + a3) * v + a2) * v +
                                   a1) * v;
    return gQ0_ - gS_ * t + 0.25 * t * t + (gS2_ + gS2_) * std::log(1.0 + v);
  };

  if (a < 1.0) {
    gAa_ = 0.0;
    double b = 1.0 + 0.3678794 * a;
    for (;;) {
      double p = b * genrand_real2();
      if (p < 1.0) {
        double g = std::exp(std::log(p) / a);
        if (expo() >= g) return g;
      } else {
        double g = -std::log((b - p) / a);
        if (expo() >= (1.0 - a) * std::log(g)) return g;
      }
    }
  }

  if (a != gAa_) {
    gAa_ = a;
    gS2_ = a - 0.5;
    gS_ = std::sqrt(gS2_);
    gD_ = sqrt32 - 12.0 * gS_;
  }
  // Step 2: immediate acceptance.
  double t = NormalRnd();
  double x = gS_ + 0.5 * t;
  double g = x * x;
  if (t >= 0.0) return g;
  // Step 3: squeeze acceptance.
  double u = genrand_real2();
  if (gD_ * u <= t * t * t) return g;
  // Step 4: constants of the quotient and of the double exponential.
  if (a != gAaa_) {
    gAaa_ = a;
    double r = 1.0 / a;
    gQ0_ = ((((((q7 * r + q6) * r + q5) * r + q4) * r + q3) * r + q2) * r + q1) * r;
    if (a <= 3.686) {
      gB_ = 0.463 + gS_ + 0.178 * gS2_;
      gSi_ = 1.235;
      gC_ = 0.195 / gS_ - 7.9E-2 + 1.6E-1 * gS_;
    } else if (a <= 13.022) {
      gB_ = 1.654 + 7.6E-3 * gS2_;
      gSi_ = 1.68 / gS_ + 0.275;
      gC_ = 6.2E-2 / gS_ + 2.4E-2;
    } else {
      gB_ = 1.77;
      gSi_ = 0.75;
      gC_ = 0.1515 / gS_;
    }
  }
  // Steps 5 to 7: quotient acceptance when x is positive.
  if (x > 0.0) {
    double q = quotient(t);
    if (std::log(1.0 - u) <= q) return g;
  }
  // Steps 8 to 11: double-exponential rejection.
  for (;;) {
    double e = expo();
    u = genrand_real2();
    u += (u - 1.0);
    t = gB_ + (u >= 0.0 ? std::fabs(gSi_ * e) : -std::fabs(gSi_ * e));
    if (t < -0.7187449) continue;
    double q = quotient(t);
    if (q <= 0.0) continue;
    double w;
    if (q <= 0.5) {
      w = ((((e5 * q + e4) * q + e3) * q + e2) * q + e1) * q;
    } else if (q < 15.0) {
      w = std::exp(q) - 1.0;
    } else {
      if ((q + e - 0.5 * t * t) > 87.49823 ||
          e * u < (std::exp(q) - 1.0) * std::exp(e - 0.5 * t * t))
        break;
      continue;
    }
    if (gC_ * std::fabs(u) <= w * std::exp(e - 0.5 * t * t)) break;
  }
  x = gS_ + 0.5 * t;
  return x * x;
}
