// The matrix-free BLUP solver against a dense direct solve, and its limits: one iteration for a
// lone founder, at most one iteration per equation, no information at all. On its worker pool it
// gives the same solutions to the last bit on 1, 2 and 7 threads, on pedigrees whose animals
// have both parents, a sire only, a dam only or none, some without records and some with
// parents inbred to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "breeding/blup_rows.h"
#include "ebv_harness.h"
#include "reference/blup_dense_ref.h"
#include "reference/inbreeding_ref.h"

using namespace ebv_test;

namespace {

template <class T>
void Solve(CEBVPop<T>& pop, double lambda, double tol = 1e-10) {
  SimClass<T>& s = *pop.S;
  std::vector<int> sire, dam;
  std::vector<bool> hasRec;
  std::vector<double> y;
  pop.Columns(sire, dam, hasRec, y);
  s.MME.Ped = &s.Inbred;
  s.MME.NoEq = s.Inbred.NoPed;
  s.MME.Rhs = y.data();
  s.MME.Lambda = lambda;
  s.MME.Tol = tol;
  s.MME.CG();
  s.MME.Rhs = nullptr;
}

template <class T>
std::vector<double> Dense(const CEBVPop<T>& pop, double lambda) {
  std::vector<int> sire, dam;
  std::vector<bool> hasRec;
  std::vector<double> y;
  pop.Columns(sire, dam, hasRec, y);
  return RefDenseBlup(sire, dam, hasRec, y, lambda);
}

double MaxAbs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

struct SShapeCase {
  int Gens, PerGen, Sires, Dams;
  bool MaleRec;
  double Lambda;
};
// Few parents make inbreeding and many relatives; without male records some equations rest on
// relatives only. Lambda 0 (h2 = 1) takes the limit: records kept, the others regressed on them.
const SShapeCase kShapes[] = {
    {0, 0, 1, 1, true, 3.0},    {1, 6, 1, 2, true, 1.0},     {3, 8, 2, 3, false, 3.0},
    {5, 10, 1, 2, true, 9.0},   {4, 12, 3, 5, false, 0.25},  {6, 9, 2, 2, true, 19.0},
    {3, 8, 2, 3, false, 0.0},   {5, 10, 1, 2, false, 0.0},   {2, 6, 1, 2, true, 0.0},
};

}  // namespace

TEST(BlupSolver, MatchesDenseSolveOnRandomPedigrees) {
  for (const SShapeCase& c : kShapes)
    for (unsigned seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE(testing::Message() << c.Gens << " generations of " << c.PerGen << ", lambda "
                                      << c.Lambda << ", seed " << seed);
      SPopSpec spec;
      spec.Sires = c.Sires;
      spec.Dams = c.Dams;
      spec.MaleRec = c.MaleRec;
      CEBVPop<unsigned char> pop(spec, 10 + c.Gens * c.PerGen, seed);
      for (int g = 0; g < c.Gens; ++g) pop.AddGeneration(c.PerGen);
      Solve(pop, c.Lambda);
      const std::vector<double> want = Dense(pop, c.Lambda);
      const std::vector<double> got = pop.EBVs();
      const SimClass<unsigned char>& s = *pop.S;
      EXPECT_TRUE(s.MME.Converged);
      EXPECT_LE(s.MME.NoIter, s.Inbred.NoPed);
      EXPECT_LE(s.MME.RelErr, 1e-10);
      const double scale = 1.0 + MaxAbs(want);
      for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-7 * scale) << "animal " << i + 1;
    }
}

TEST(BlupSolver, AnimalsWithoutRecordsGetValuesFromRelatives) {
  SPopSpec spec;
  spec.MaleRec = false;
  CEBVPop<unsigned char> pop(spec, 40, 7);
  pop.AddGeneration(20);
  Solve(pop, 3.0);
  const std::vector<double> want = Dense(pop, 3.0);
  int sires = 0;
  for (SRec<unsigned char>* r : pop.SireLists[1]) {
    ASSERT_FALSE(r->HasRec);
    EXPECT_NE(r->EBV, 0.0) << "sire " << r->ID << " has recorded progeny";
    EXPECT_NEAR(r->EBV, want[r->ID - 1], 1e-8);
    ++sires;
  }
  EXPECT_EQ(sires, 2);
}

TEST(BlupSolver, LoneFounderIsSolvedInOneIteration) {
  struct {
    double Y, H2;
  } const cases[] = {{2.0, 0.25}, {-1.5, 0.5}, {0.3, 0.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.Y << ", h2 " << c.H2);
    SPopSpec spec;
    spec.FounderMales = 1;
    spec.FounderFemales = 0;
    CEBVPop<unsigned char> pop(spec, 1, 1);
    pop.A(0).Phen = c.Y;
    Solve(pop, (1.0 - c.H2) / c.H2);
    EXPECT_NEAR(pop.A(0).EBV, c.H2 * c.Y, 1e-12);
    EXPECT_TRUE(pop.S->MME.Converged);
    EXPECT_EQ(pop.S->MME.NoIter, 1);
  }
}

TEST(BlupSolver, StopsAfterOneIterationPerEquationWithoutConvergence) {
  CEBVPop<unsigned char> pop(SPopSpec(), 40, 3);
  pop.AddGeneration(12);
  pop.AddGeneration(12);
  Solve(pop, 3.0, -1.0);  // a tolerance no estimate can meet
  const SimClass<unsigned char>& s = *pop.S;
  EXPECT_FALSE(s.MME.Converged);
  EXPECT_EQ(s.MME.NoIter, s.Inbred.NoPed);
  // The residual's norm relative to its start, and the last solutions written back.
  EXPECT_GE(s.MME.RelErr, 0.0);
  EXPECT_LT(s.MME.RelErr, 1e-6);
  const std::vector<double> want = Dense(pop, 3.0);
  const std::vector<double> got = pop.EBVs();
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-7);
}

TEST(BlupSolver, NoInformationGivesZeroSolutionsNotNaN) {
  SPopSpec spec;
  spec.MaleRec = false;
  spec.FounderFemales = 0;
  spec.FounderMales = 3;
  CEBVPop<unsigned char> pop(spec, 3, 1);
  for (int i = 0; i < 3; ++i) pop.A(i).EBV = 5.0;
  Solve(pop, 3.0);
  const SimClass<unsigned char>& s = *pop.S;
  EXPECT_TRUE(s.MME.Converged);
  EXPECT_EQ(s.MME.NoIter, 0);
  EXPECT_EQ(s.MME.RelErr, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pop.A(i).EBV, 0.0);
}

// Parents inbred to 1 leave their offspring no Mendelian sampling; the solutions stay finite.
TEST(BlupSolver, FullyInbredParentsGiveFiniteSolutions) {
  CEBVPop<unsigned char> pop(SPopSpec(), 40, 3);
  pop.AddGeneration(12);
  for (int i = 0; i < 10; ++i) pop.A(i).F = 1.0;  // the founders
  Solve(pop, 3.0);
  for (double v : pop.EBVs()) ASSERT_TRUE(std::isfinite(v));
}

TEST(BlupSolver, BothAlleleWidthsGiveIdenticalSolutions) {
  CEBVPop<unsigned char> narrow(SPopSpec(), 50, 11);
  CEBVPop<unsigned short> wide(SPopSpec(), 50, 11);
  for (int g = 0; g < 3; ++g) {
    narrow.AddGeneration(12);
    wide.AddGeneration(12);
  }
  Solve(narrow, 3.0);
  Solve(wide, 3.0);
  EXPECT_EQ(narrow.EBVs(), wide.EBVs());
  EXPECT_EQ(narrow.S->MME.NoIter, wide.S->MME.NoIter);
}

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

  // Solves as the run does, but with every thread asked for at work however few the
  // equations, in blocks of `block` equations; the solutions in entry order.
  std::vector<double> SolveInBlocks(double lambda, int threads, int block, int* iter,
                                    double* relErr = nullptr,
                                    std::shared_ptr<SBlupKeep> keep = nullptr) {
    CBlupSystem eq(Ped.NoPed, threads, lambda == 0.0, block, 1, std::move(keep));
    SetBlupRows(Ped, Y.data(), lambda, eq);
    eq.Solve(1e-10);
    EXPECT_TRUE(eq.Converged());
    *iter = eq.NoIter();
    if (relErr) *relErr = eq.RelErr();
    std::vector<double> x;
    for (int i = 0; i < Ped.NoPed; ++i) x.push_back(eq.Solution(i));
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
  std::vector<int> Sire, Dam;  // 1-based, 0 unknown
  std::vector<bool> HasRec;
  std::vector<double> Y;
};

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
    int iter1 = 0;
    double relErr1 = 0.0;
    const std::vector<double> one =
        ped.SolveInBlocks(lambda, 1, CBlockPool::kBlock, &iter1, &relErr1);
    EXPECT_GT(iter1, 5);
    for (int threads : {2, 7}) {
      int iter = 0;
      double relErr = 0.0;
      EXPECT_EQ(ped.SolveInBlocks(lambda, threads, CBlockPool::kBlock, &iter, &relErr), one)
          << threads << " threads";
      EXPECT_EQ(iter, iter1);
      EXPECT_EQ(relErr, relErr1);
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

// Working arrays kept from a solve serve the next one of no more equations, whatever the last
// one left in them, and give the same solutions as fresh ones.
TEST(BlupParallel, KeptArraysGiveTheSameSolutionsAsFreshOnes) {
  auto keep = std::make_shared<SBlupKeep>();
  CMixedPedigree big(3000, 50, 400, 7), small(2000, 30, 300, 8);
  int iter = 0, keptIter = 0;
  const std::vector<double> fresh = small.SolveInBlocks(0.0, 3, 64, &iter);
  big.SolveInBlocks(3.0, 3, 64, &keptIter, nullptr, keep);
  const CStaggeredArrays* arrays = keep->Arrays.get();
  EXPECT_EQ(small.SolveInBlocks(0.0, 3, 64, &keptIter, nullptr, keep), fresh);
  EXPECT_EQ(keptIter, iter);
  EXPECT_EQ(keep->Arrays.get(), arrays);
}

// Arrays kept for the room that the caller names are made once: a programme's pedigree grows
// into them from solve to solve, and each solve gives the solutions of fresh arrays.
TEST(BlupParallel, ArraysKeptForTheRoomServeEveryLargerSolve) {
  auto keep = std::make_shared<SBlupKeep>();
  keep->Room = 3000;
  CMixedPedigree small(1000, 40, 300, 9), middle(2200, 50, 400, 10), big(3000, 50, 400, 11);
  const CStaggeredArrays* arrays = nullptr;
  for (CMixedPedigree* ped : {&small, &middle, &big}) {
    SCOPED_TRACE(ped->Ped.NoPed);
    int iter = 0, keptIter = 0;
    const std::vector<double> fresh = ped->SolveInBlocks(3.0, 3, 64, &iter);
    EXPECT_EQ(ped->SolveInBlocks(3.0, 3, 64, &keptIter, nullptr, keep), fresh);
    EXPECT_EQ(keptIter, iter);
    if (!arrays) arrays = keep->Arrays.get();
    EXPECT_EQ(keep->Arrays.get(), arrays);
    EXPECT_EQ(keep->Capacity, 3000u);
  }
}

// The iteration's order: the animals without a dam in entry order, then, dam by dam in that
// order, each dam's offspring in entry order, as a queue gives it. Deep maternal lines, large
// and empty families and dams whose families lie in several blocks, on one thread and on
// several with tiny blocks.
TEST(BlupParallel, EquationsAreOrderedDamByDamAsAQueueGivesThem) {
  std::mt19937 rng(31);
  const int n = 5000;
  std::vector<int> dam(n, -1);
  for (int i = 1; i < n; ++i) {
    const int u = static_cast<int>(rng() % 10);
    if (u == 0) continue;                                            // no dam
    if (u < 4) dam[i] = i - 1;                                       // a deep maternal line
    else if (u < 6) dam[i] = static_cast<int>(rng() % 5);            // large families
    else dam[i] = static_cast<int>(rng() % static_cast<unsigned>(i));  // anywhere before
  }
  std::vector<int> queue;
  for (int i = 0; i < n; ++i)
    if (dam[i] < 0) queue.push_back(i);
  for (std::size_t head = 0; head < queue.size(); ++head)
    for (int i = 0; i < n; ++i)
      if (dam[i] == queue[head]) queue.push_back(i);
  ASSERT_EQ(queue.size(), static_cast<std::size_t>(n));
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    CBlupSystem eq(n, threads, false, 16, 1);
    eq.Pool().Run([&](int, int first, int last) {
      for (int i = first; i < last; ++i) eq.SetEntry(i, -1, dam[i], 1.0, false, 0.0);
    });
    eq.OrderByDams();
    std::vector<int> place(n);
    for (int k = 0; k < n; ++k) place[queue[k]] = k;
    for (int i = 0; i < n; ++i) ASSERT_EQ(eq.Place(i), place[i]) << "equation " << i;
  }
}
