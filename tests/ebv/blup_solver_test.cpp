// The matrix-free BLUP solver against a dense direct solve, and its limits: one iteration for a
// lone founder, at most one iteration per equation, no information at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ebv_harness.h"
#include "reference/blup_dense_ref.h"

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
