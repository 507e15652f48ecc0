// The BLUP solver on its worker pool: the same solutions to the last bit on 1, 2 and 7 threads,
// equal to the dense solve, on pedigrees whose animals have both parents, a sire only, a dam
// only or none, some without records and some with parents inbred to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "breeding/blup_rows.h"
#include "reference/blup_dense_ref.h"
#include "reference/inbreeding_ref.h"

namespace {

using T = unsigned char;

// n animals in entry order: the first `founders` without parents, then each with parents drawn
// from the `window` animals before it, both known (6 in 10), the sire only, the dam only (1 in
// 10 each) or neither; 3 in 4 with a record. Inbreeding comes from the tabular method, or, when
// `inbredShare` > 0, is drawn: that share of the animals at 1, the others below 0.4.
class CMixedPedigree {
 public:
  CMixedPedigree(int n, int founders, int window, unsigned seed, double inbredShare = 0.0)
      : Anim(n), Entries(n), List(n) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> phen(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Unknown.F = -1.0;
    Ped.Ped = List.data();
    Ped.NoPed = n;
    for (int i = 0; i < n; ++i) {
      int s = -1, d = -1;
      if (i >= founders) {
        const int lo = std::max(0, i - window);
        const int code = static_cast<int>(rng() % 10);
        if (code < 8) s = lo + static_cast<int>(rng() % (i - lo));
        if (code < 6 || code == 8) {
          d = lo + static_cast<int>(rng() % (i - lo));
          if (d == s) d = s > lo ? s - 1 : -1;
        }
      }
      SRec<T>& r = Anim[i];
      r.ID = i + 1;
      r.Sire = s < 0 ? &Unknown : &Anim[s];
      r.Dam = d < 0 ? &Unknown : &Anim[d];
      r.HasRec = rng() % 4 != 0;
      r.Phen = phen(rng);
      if (inbredShare > 0.0) r.F = u(rng) < inbredShare ? 1.0 : 0.4 * u(rng);
      SPedRec<T>& e = Entries[i];
      e.Seq = i + 1;
      e.Sire = s < 0 ? &Ped.UnknownPed : &Entries[s];
      e.Dam = d < 0 ? &Ped.UnknownPed : &Entries[d];
      e.Rec = &r;
      List[i] = &e;
      Sire.push_back(s + 1);
      Dam.push_back(d + 1);
      HasRec.push_back(r.HasRec);
      Y.push_back(r.HasRec ? r.Phen : 0.0);
    }
    if (inbredShare == 0.0) {
      const std::vector<double> f = RefTabularInbreeding(Sire, Dam);
      for (int i = 0; i < n; ++i) Anim[i].F = f[i];
    }
  }

  // Solves on `threads` threads in blocks of `block` equations; the solutions in entry order.
  std::vector<double> SolveInBlocks(double lambda, int threads, int block, int* iter) {
    CBlupSystem eq(Ped.NoPed, threads, lambda == 0.0, block);
    SetBlupRows(Ped, Y.data(), lambda, eq);
    eq.Solve(1e-10);
    EXPECT_TRUE(eq.Converged());
    *iter = eq.NoIter();
    std::vector<double> x;
    for (int i = 0; i < Ped.NoPed; ++i) x.push_back(eq.X(i));
    return x;
  }
  // The solver as the run calls it.
  std::vector<double> SolveMME(double lambda, int threads) {
    MME = CMME<T>{};
    MME.Ped = &Ped;
    MME.NoEq = Ped.NoPed;
    MME.Rhs = Y.data();
    MME.Lambda = lambda;
    MME.Tol = 1e-10;
    MME.NoThread = threads;
    MME.CG();
    std::vector<double> x;
    for (const SRec<T>& r : Anim) x.push_back(r.EBV);
    return x;
  }
  // Row i of (Z'Z + lambda A^-1) x (of A^-1 x at lambda 0) less its right-hand side, built from
  // each animal's contributions to A^-1; and the largest term of the row, for its scale.
  void Residuals(const std::vector<double>& x, double lambda, std::vector<double>& res,
                 std::vector<double>& scale) const {
    const int n = Ped.NoPed;
    const bool limit = lambda == 0.0;
    res.assign(n, 0.0);
    scale.assign(n, 0.0);
    auto add = [&](int row, double coef, int col) {
      res[row] += coef * x[col];
      scale[row] = std::max(scale[row], std::fabs(coef * x[col]));
    };
    for (int i = 0; i < n; ++i) {
      const SRec<T>& r = Anim[i];
      const double delta = std::max(MendelianVariance(r.Sire->F, r.Dam->F), 1e-10);
      const double a = (limit ? 1.0 : lambda) / delta;
      const int s = Sire[i] - 1, d = Dam[i] - 1;
      add(i, a, i);
      for (int p : {s, d}) {
        if (p < 0) continue;
        add(i, -a / 2, p);
        add(p, -a / 2, i);
        add(p, a / 4, p);
      }
      if (s >= 0 && d >= 0) {
        add(s, a / 4, d);
        add(d, a / 4, s);
      }
      if (HasRec[i] && !limit) add(i, 1.0, i);
      if (!limit) res[i] -= Y[i];
    }
  }

  std::vector<SRec<T>> Anim;
  std::vector<SPedRec<T>> Entries;
  std::vector<SPedRec<T>*> List;
  SRec<T> Unknown{};
  CInbred<T> Ped{};
  CMME<T> MME{};
  std::vector<int> Sire, Dam;  // 1-based, 0 unknown
  std::vector<bool> HasRec;
  std::vector<double> Y;
};

double MaxAbs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

struct SBlockCase {
  int N, Window;
  double Lambda;
};
// Close matings in a narrow window give inbred parents; lambda 0 holds the records fixed.
const SBlockCase kBlockCases[] = {
    {300, 40, 3.0}, {300, 12, 0.0}, {257, 8, 0.5}, {200, 100, 19.0}, {120, 6, 0.0},
};

}  // namespace

TEST(BlupParallel, BlocksOnAnyThreadCountMatchTheDenseSolveAndEachOther) {
  for (const SBlockCase& c : kBlockCases)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << c.N << " animals, window " << c.Window << ", lambda "
                                      << c.Lambda << ", seed " << seed);
      CMixedPedigree ped(c.N, 10, c.Window, seed);
      const std::vector<double> want =
          RefDenseBlup(ped.Sire, ped.Dam, ped.HasRec, ped.Y, c.Lambda);
      const double tol = 1e-7 * (1.0 + MaxAbs(want));
      for (int block : {7, 64, 4096}) {
        int iter1 = 0;
        const std::vector<double> one = ped.SolveInBlocks(c.Lambda, 1, block, &iter1);
        for (std::size_t i = 0; i < want.size(); ++i)
          ASSERT_NEAR(one[i], want[i], tol) << "block " << block << ", animal " << i + 1;
        for (int threads : {2, 7}) {
          int iter = 0;
          EXPECT_EQ(ped.SolveInBlocks(c.Lambda, threads, block, &iter), one)
              << "block " << block << ", " << threads << " threads";
          EXPECT_EQ(iter, iter1);
        }
      }
    }
}

// Three blocks of the run's size; parents inbred to 1 leave some animals no Mendelian sampling.
TEST(BlupParallel, RunSizedPedigreeGivesTheSameSolutionsOnOneTwoAndSevenThreads) {
  CMixedPedigree ped(12000, 400, 2000, 5, 0.03);
  for (double lambda : {3.0, 0.0}) {
    SCOPED_TRACE(testing::Message() << "lambda " << lambda);
    const std::vector<double> one = ped.SolveMME(lambda, 1);
    const CMME<T> first = ped.MME;
    ASSERT_TRUE(first.Converged);
    EXPECT_GT(first.NoIter, 5);
    for (int threads : {2, 7}) {
      EXPECT_EQ(ped.SolveMME(lambda, threads), one) << threads << " threads";
      EXPECT_EQ(ped.MME.NoIter, first.NoIter);
      EXPECT_EQ(ped.MME.RelErr, first.RelErr);
    }
    // The solutions solve the equations: every row's residual is small against its terms, and
    // at lambda 0 the records are kept.
    std::vector<double> res, scale;
    ped.Residuals(one, lambda, res, scale);
    for (int i = 0; i < ped.Ped.NoPed; ++i) {
      if (lambda == 0.0 && ped.HasRec[i]) {
        ASSERT_EQ(one[i], ped.Y[i]) << "animal " << i + 1;
        continue;
      }
      ASSERT_LE(std::fabs(res[i]), 1e-6 * (1.0 + scale[i])) << "animal " << i + 1;
    }
  }
}
