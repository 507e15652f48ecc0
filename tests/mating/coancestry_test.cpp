// Sire-by-dam coancestry matrices: known relationships, the difference inbred parents make
// between the two builders, agreement with the tabular twin, and independence of the thread
// count and the allele-code width.
#include <gtest/gtest.h>

#include <vector>

#include "mating_world.h"
#include "reference/coancestry_ref.h"

namespace mating_test {
namespace {

using Matrix = std::vector<std::vector<double>>;

// Builds C for generation 1 of the world with one of the two builders.
template <class T>
Matrix BuildC(CMatingWorld<T>& w, bool fromCopies) {
  SimClass<T>& s = *w.Sim;
  const SGenRec& g = w.Pop.Gen[1];
  // The dam of mating slot j is dam list entry j, as after the initial spreading.
  for (int j = 0; j < g.NoDams; ++j) s.Mating[j] = {w.Pop.Sires[0], 0, w.Pop.Dams[j], j};
  if (fromCopies)
    s.Inbred.CreateA_FromCPed(&w.Pop, 1, s.Mating, s.CoanMat, s.LastID);
  else
    s.Inbred.CreateA(&w.Pop, 1, s.Mating, s.CoanMat);
  Matrix c(g.NoSires, std::vector<double>(g.NoDams));
  for (int i = 0; i < g.NoSires; ++i)
    for (int j = 0; j < g.NoDams; ++j) c[i][j] = s.CoanMat[i][j];
  return c;
}

// 0, 1 unrelated founders; 2 (male) and 3 full sibs of 0 x 1; 5 a further founder; 6 a
// daughter of 0 by 5, so a half sib of 2 and 3.
const SPedigree kSmall = {{-1, -1, 0, 0, -1, -1, 0}, {-1, -1, 1, 1, -1, -1, 5}};

template <class T>
class CoancestryTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(CoancestryTest, Widths);

TYPED_TEST(CoancestryTest, KnownRelationships) {
  struct Case {
    const char* what;
    std::vector<int> sires, dams;
    Matrix want;
  };
  const Case cases[] = {
      {"unrelated founders", {0, 4}, {1, 5}, {{0, 0}, {0, 0}}},
      // (0,3) sire and daughter; (0,6) sire and daughter; (2,1) son and dam; (2,3) full sibs;
      // (2,6) half sibs
      {"relatives", {0, 2}, {1, 3, 6}, {{0, 0.25, 0.25}, {0.25, 0.25, 0.125}}},
      {"one sire", {2}, {3}, {{0.25}}},
  };
  for (const Case& c : cases)
    for (bool fromCopies : {false, true})
      for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << c.what << (fromCopies ? ", copies" : ", reduced")
                                        << ", " << threads << " threads");
        CMatingWorld<TypeParam> w(kSmall, threads);
        w.SetParents(c.sires, c.dams, std::vector<int>(c.dams.size(), 1));
        EXPECT_EQ(BuildC(w, fromCopies), c.want);
      }
}

// Full sibs 4 x 5 (F = 0.25) have the full sibs 6 and 7; 8 is a daughter of 6 by 7. The sire 6
// is inbred: the reduced pedigree's variances carry it, the copies' variances do not.
TYPED_TEST(CoancestryTest, InbredParentsSeparateTheTwoBuilders) {
  const SPedigree ped = {{-1, -1, 0, 0, 2, 2, 4, 4, 6}, {-1, -1, 1, 1, 3, 3, 5, 5, 7}};
  CMatingWorld<TypeParam> w(ped);
  w.SetParents({6, 4}, {8, 7}, {1, 1});
  // Only the row of the inbred sire 6 with his own daughter 8 tells the builders apart.
  EXPECT_EQ(BuildC(w, false), (Matrix{{0.59375, 0.5}, {0.5, 0.5}}));
  EXPECT_EQ(BuildC(w, true), (Matrix{{0.625, 0.5}, {0.5, 0.5}}));
}

// Random pedigrees with inbreeding, single unknown parents and more sire rows than one work
// item holds: both builders against the tabular twin, on 1, 3 and 8 threads.
TYPED_TEST(CoancestryTest, AgreesWithTheTabularTwin) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const int n = 420;
    SPedigree ped = RandomPedigree(seed, n, 12);
    // A last animal that never entered a pedigree: its identifier has no copy.
    ped.Sire.push_back(-1);
    ped.Dam.push_back(-1);
    std::vector<int> sires, dams;
    for (int a = n - 1; a >= 40 && (sires.size() < 150 || dams.size() < 90); --a)
      (a % 2 == 0 ? sires : dams).push_back(a);
    sires.resize(150);
    dams.resize(90);
    for (bool fromCopies : {false, true}) {
      const Matrix a = RefRelationship(ped.SireColumn(), ped.DamColumn(), !fromCopies);
      Matrix first;
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed
                                        << (fromCopies ? ", copies" : ", reduced") << ", "
                                        << threads << " threads");
        CMatingWorld<TypeParam> w(ped, threads);
        w.DropCopy(n);
        w.SetParents(sires, dams, std::vector<int>(dams.size(), 1));
        const Matrix c = BuildC(w, fromCopies);
        for (std::size_t i = 0; i < sires.size(); ++i)
          for (std::size_t j = 0; j < dams.size(); ++j)
            ASSERT_NEAR(c[i][j], 0.5 * a[sires[i]][dams[j]], 1e-12) << "row " << i << " col " << j;
        if (first.empty())
          first = c;
        else
          EXPECT_EQ(c, first);  // bit for bit whatever the threads
      }
    }
  }
}

// The matrix does not depend on the allele-code width.
TEST(Coancestry, SameForBothWidths) {
  const SPedigree ped = RandomPedigree(9, 200, 10);
  const std::vector<int> sires = {198, 196, 150, 120, 100}, dams = {199, 197, 151, 121, 101, 77};
  for (bool fromCopies : {false, true}) {
    CMatingWorld<unsigned char> narrow(ped, 2);
    CMatingWorld<unsigned short> wide(ped, 5);
    narrow.SetParents(sires, dams, std::vector<int>(dams.size(), 1));
    wide.SetParents(sires, dams, std::vector<int>(dams.size(), 1));
    EXPECT_EQ(BuildC(narrow, fromCopies), BuildC(wide, fromCopies));
  }
}

}  // namespace
}  // namespace mating_test
