// Coancestry mating by simulated annealing: the initial list and the random stream, the optimum
// of small problems found for minf and maxf, and the move rule (pair choice, Metropolis rule,
// draws per move).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "foundation/print_warn.h"
#include "mating_world.h"
#include "reference/coancestry_ref.h"

namespace mating_test {
namespace {

using Sim = SimClass<unsigned char>;

// Founders only: every coancestry is 0.
SPedigree Founders(int n) { return {std::vector<int>(n, -1), std::vector<int>(n, -1)}; }

// Expects MyRnd to stand `draws` uniforms after seed `seed`.
void ExpectDrawsSince(unsigned seed, long draws) {
  CMyRnd ref;
  ref.init_genrand(seed);
  for (long k = 0; k < draws; ++k) ref.genrand_real2();
  EXPECT_EQ(MyRnd.RandUInt32(), ref.RandUInt32()) << "not " << draws << " draws";
}

template <class T>
std::string RunAnneal(CMatingWorld<T>& w, bool maximize) {
  testing::internal::CaptureStdout();
  w.Sim->Anneal(1, maximize);
  return testing::internal::GetCapturedStdout();
}

// Unrelated parents: every move has delta 0, so nothing is accepted, the first temperature step
// freezes after 200 n attempts of two uniforms each, and the initial spreading stays.
TEST(Anneal, UnrelatedParentsKeepTheInitialListAndFreezeAtOnce) {
  struct Case {
    int sires, dams;
    std::vector<int> sireIdx;  // of each slot after the spreading
  };
  const Case cases[] = {
      {4, 6, {0, 0, 1, 1, 2, 3}}, {1, 1, {0}}, {2, 3, {0, 0, 1}}, {3, 7, {0, 0, 0, 1, 1, 2, 2}},
      {5, 2, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sires << " sires, " << c.dams << " dams");
    CMatingWorld<unsigned char> w(Founders(2 * std::max(c.sires, c.dams)));
    std::vector<int> sires, dams;
    for (int i = 0; i < c.sires; ++i) sires.push_back(2 * i);
    for (int i = 0; i < c.dams; ++i) dams.push_back(2 * i + 1);
    w.SetParents(sires, dams, std::vector<int>(c.dams, 2));
    const int warnings = NoWarn, pending = PW.Len;
    MyRnd.init_genrand(31);
    EXPECT_EQ(RunAnneal(w, false), ", Mating: optimized");
    const long shuffles = 2L * (c.sires - 1) + 2L * (c.dams - 1);
    ExpectDrawsSince(31, shuffles + 2L * 200 * std::max(c.sires, c.dams));
    EXPECT_EQ(NoWarn, warnings);
    EXPECT_EQ(PW.Len, pending);

    const Sim& s = *w.Sim;
    ASSERT_EQ(s.NoMating, c.dams);
    std::vector<int> idx;
    for (int m = 0; m < s.NoMating; ++m) {
      EXPECT_EQ(s.Mating[m].Dam, w.Pop.Dams[m]);
      EXPECT_EQ(s.Mating[m].DamIdx, m);
      EXPECT_EQ(s.Mating[m].Sire, w.Pop.Sires[s.Mating[m].SireIdx]);
      EXPECT_EQ(s.CoanMat[s.Mating[m].SireIdx][m], 0.0);
      idx.push_back(s.Mating[m].SireIdx);
    }
    EXPECT_EQ(idx, c.sireIdx);
  }
}

// Litter-weighted coancestry of the list under C = half the twin's relationships.
double Objective(const CMatingWorld<unsigned char>& w, const std::vector<int>& sireIdx,
                 const std::vector<std::vector<double>>& a, const std::vector<int>& litters) {
  double sum = 0;
  for (std::size_t m = 0; m < sireIdx.size(); ++m) {
    const int si = AnimalOf(w, w.Pop.Sires[sireIdx[m]]);
    const int di = AnimalOf(w, w.Pop.Dams[m]);
    sum += litters[m] * 0.5 * a[si][di];
  }
  return sum;
}

// Small related populations: the annealed list reaches the best (minf) or worst (maxf) of all
// assignments that keep each sire's number of dams, found by enumerating them all.
TEST(Anneal, ReachesTheOptimumOfSmallProblems) {
  const std::vector<int> litters = {1, 2, 3, 1, 2, 1, 2};
  for (unsigned seed : {1u, 2u, 3u, 4u})
    for (bool cped : {false, true})
      for (bool maximize : {false, true}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << (cped ? ", cped" : "")
                                        << (maximize ? ", maxf" : ", minf"));
        const SPedigree ped = RandomPedigree(seed, 60, 8, 0.0);
        const auto a = RefRelationship(ped.SireColumn(), ped.DamColumn(), !cped);
        CMatingWorld<unsigned char> w(ped, 2);
        w.SetParents({58, 56, 54}, {59, 57, 55, 53, 51, 49, 47}, litters);
        w.Pop.Cped = cped;
        const std::set<SRec<unsigned char>*> sireSet(w.Pop.Sires, w.Pop.Sires + 3);
        MyRnd.init_genrand(seed);
        const std::string out = RunAnneal(w, maximize);
        EXPECT_TRUE(out == ", Mating: optimized" || out == ", Mating: not optimized") << out;

        const Sim& s = *w.Sim;
        std::vector<int> idx;
        for (int m = 0; m < s.NoMating; ++m) {
          EXPECT_EQ(s.Mating[m].Dam, w.Pop.Dams[m]);  // dams never leave their slot
          EXPECT_EQ(s.Mating[m].Sire, w.Pop.Sires[s.Mating[m].SireIdx]);
          EXPECT_NEAR(s.CoanMat[s.Mating[m].SireIdx][m],
                      0.5 * a[AnimalOf(w, s.Mating[m].Sire)][AnimalOf(w, s.Mating[m].Dam)], 1e-12);
          idx.push_back(s.Mating[m].SireIdx);
        }
        EXPECT_EQ(std::set<SRec<unsigned char>*>(w.Pop.Sires, w.Pop.Sires + 3), sireSet);
        std::vector<int> sorted = idx;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));  // dams per sire kept

        double best = Objective(w, sorted, a, litters);
        do {
          const double v = Objective(w, sorted, a, litters);
          best = maximize ? std::max(best, v) : std::min(best, v);
        } while (std::next_permutation(sorted.begin(), sorted.end()));
        EXPECT_NEAR(Objective(w, idx, a, litters), best, 1e-12);
      }
}

// A world of n sires and n dams, one each per slot, with the matrix given by value(i, j).
template <class F>
void SetMatrix(CMatingWorld<unsigned char>& w, int n, F value) {
  std::vector<int> sires, dams;
  for (int i = 0; i < n; ++i) {
    sires.push_back(2 * i);
    dams.push_back(2 * i + 1);
  }
  w.SetParents(sires, dams, std::vector<int>(n, 1));
  Sim& s = *w.Sim;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s.CoanMat[i][j] = value(i, j);
  for (int m = 0; m < n; ++m) s.Mating[m] = {w.Pop.Sires[m], m, w.Pop.Dams[m], m};
  s.NoMating = n;
}

// Two slots, one exchange that costs delta = 0.2 for minf at T = 0.2: accepted with probability
// exp(-1); for maxf the same exchange gains and is always taken.
TEST(ChooseCheckAccept, MetropolisRule) {
  for (bool maximize : {false, true}) {
    SCOPED_TRACE(maximize ? "maxf" : "minf");
    CMatingWorld<unsigned char> w(Founders(4));
    SetMatrix(w, 2, [](int i, int j) { return i == j ? 0.0 : 0.1; });
    Sim& s = *w.Sim;
    const int litters[] = {1, 1};
    MyRnd.init_genrand(77);
    const int trials = 20000;
    long long accepted = 0;
    int exchanged = 0;
    for (int t = 0; t < trials; ++t) {
      s.Mating[0] = {w.Pop.Sires[0], 0, w.Pop.Dams[0], 0};
      s.Mating[1] = {w.Pop.Sires[1], 1, w.Pop.Dams[1], 1};
      s.ChooseCheckAccept(litters, accepted, 0.2, maximize);
      if (s.Mating[0].SireIdx == 1) {
        ++exchanged;
        EXPECT_EQ(s.Mating[0].Sire, w.Pop.Sires[1]);
        EXPECT_EQ(s.Mating[1].Sire, w.Pop.Sires[0]);
        EXPECT_EQ(s.Mating[0].Dam, w.Pop.Dams[0]);
      }
    }
    EXPECT_EQ(accepted, exchanged);
    // A gain is taken without a third uniform; a cost draws one.
    ExpectDrawsSince(77, static_cast<long>(trials) * (maximize ? 2 : 3));
    const double want = maximize ? 1.0 : std::exp(-1.0);
    EXPECT_NEAR(static_cast<double>(exchanged) / trials, want, 0.015);
  }
}

// The second slot is uniform over the slots other than the first. A move that changes nothing
// draws two uniforms; so does a single mating, which has nothing to exchange with.
TEST(ChooseCheckAccept, PairChoiceAndDrawsPerMove) {
  struct Case {
    const char* what;
    int n;
    bool distinct;   // every exchange changes the objective
    int drawsPerMove;  // 0: not checked (uphill moves draw a third uniform, downhill ones not)
  };
  const Case cases[] = {{"distinct", 4, true, 0}, {"all equal", 4, false, 2},
                        {"one mating", 1, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMatingWorld<unsigned char> w(Founders(2 * c.n));
    // Distinct powers of two: two different pairs of entries never have the same sum.
    SetMatrix(w, c.n,
              [&c](int i, int j) { return c.distinct ? std::ldexp(1.0, 4 * i + j) : 0.25; });
    Sim& s = *w.Sim;
    const std::vector<int> litters(c.n, 1);
    MyRnd.init_genrand(5);
    const int moves = 12000;
    long long accepted = 0;
    std::map<std::pair<int, int>, int> pairs;
    for (int t = 0; t < moves; ++t) {
      std::vector<int> before;
      for (int m = 0; m < c.n; ++m) before.push_back(s.Mating[m].SireIdx);
      s.ChooseCheckAccept(litters.data(), accepted, 1e300, false);
      std::vector<int> changed;
      for (int m = 0; m < c.n; ++m)
        if (s.Mating[m].SireIdx != before[m]) changed.push_back(m);
      if (!changed.empty()) {
        ASSERT_EQ(changed.size(), 2u);
        ++pairs[{changed[0], changed[1]}];
      }
    }
    if (c.drawsPerMove > 0) ExpectDrawsSince(5, static_cast<long>(moves) * c.drawsPerMove);
    if (c.n == 4 && c.distinct) {
      // A temperature this high takes every exchange: six pairs, 2000 moves each expected.
      EXPECT_EQ(accepted, moves);
      ASSERT_EQ(pairs.size(), 6u);
      for (const auto& p : pairs)
        EXPECT_NEAR(p.second, moves / 6, 200) << p.first.first << "," << p.first.second;
    } else {
      EXPECT_EQ(accepted, 0);
      EXPECT_TRUE(pairs.empty());
    }
  }
}

}  // namespace
}  // namespace mating_test
