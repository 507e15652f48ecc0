// Positive and negative assortative mating: pairing by rank on each basis, the random share of
// the extra dams, the random stream, and the refusal of an unknown basis.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "mating_world.h"
#include "support/run_binary.h"
#include "support/stop_text.h"

namespace mating_test {
namespace {

using Sim = SimClass<unsigned char>;
using Rec = SRec<unsigned char>;

SPedigree Founders(int n) { return {std::vector<int>(n, -1), std::vector<int>(n, -1)}; }

// Gives the records `key` on the basis under test and the opposite order on the other two, so
// that ranking on a wrong basis pairs differently.
void SetKey(Rec& r, ESCDesign basis, double key) {
  r.Phen = basis == DesignPhen ? key : -key;
  r.QTL = basis == DesignTBV ? key - 0.25 : -key;
  r.Polygene = 0.25;
  r.EBV = basis == DesignEBV ? key : -key;
}

// (sire animal, dam animal) of every mating slot in order.
std::vector<std::pair<int, int>> Pairs(const CMatingWorld<unsigned char>& w) {
  std::vector<std::pair<int, int>> p;
  const Sim& s = *w.Sim;
  for (int m = 0; m < s.NoMating; ++m) {
    EXPECT_EQ(s.Mating[m].Sire, w.Pop.Sires[s.Mating[m].SireIdx]);
    EXPECT_EQ(s.Mating[m].Dam, w.Pop.Dams[s.Mating[m].DamIdx]);
    EXPECT_EQ(s.Mating[m].DamIdx, m);
    p.emplace_back(AnimalOf(w, s.Mating[m].Sire), AnimalOf(w, s.Mating[m].Dam));
  }
  return p;
}

// Sires 0 and 2 (keys 1 and 2), dams 1, 3, 5, 7 (keys 4, 1, 3, 2). The better sire 2 takes the
// two best dams (p_assort) or the two worst (n_assort); nothing is drawn when the dams divide
// evenly.
TEST(AssortMating, PairsByRankOnEachBasis) {
  using P = std::vector<std::pair<int, int>>;
  const P positive = {{2, 1}, {2, 5}, {0, 7}, {0, 3}};
  const P negative = {{2, 3}, {2, 7}, {0, 5}, {0, 1}};
  for (ESCDesign basis : {DesignPhen, DesignTBV, DesignEBV})
    for (EMatingDesign design : {MatingPAssort, MatingNAssort}) {
      SCOPED_TRACE(testing::Message() << "basis " << basis << ", design " << design);
      CMatingWorld<unsigned char> w(Founders(8));
      w.SetParents({0, 2}, {1, 3, 5, 7}, {1, 1, 1, 1});
      w.Pop.AssortBasis = basis;
      w.Pop.MatingDesign = design;
      const double keys[8] = {1, 4, 2, 1, 0, 3, 0, 2};
      for (int a = 0; a < 8; ++a) SetKey(w.Anim[a], basis, keys[a]);
      MyRnd.init_genrand(3);
      w.Sim->AssortMatingDesign(1);
      EXPECT_EQ(w.Sim->NoMating, 4);
      EXPECT_EQ(Pairs(w), design == MatingPAssort ? positive : negative);
      CMyRnd ref;
      ref.init_genrand(3);
      EXPECT_EQ(MyRnd.RandUInt32(), ref.RandUInt32()) << "drew from MyRnd";
    }
}

// Dams that do not divide evenly: rem sires get one dam more, drawn at random with S uniforms;
// the best sire still takes the first block of the best dams. Each sire gets the extra dam in
// its share of seeds (S = 2, D = 5: 1/2; S = 3, D = 4: 1/3; S = 3, D = 5: 2/3).
TEST(AssortMating, ExtraDamsGoToRandomSires) {
  struct Case {
    int sires, dams;
    double extraShare;
  };
  const Case cases[] = {{2, 5, 0.5}, {3, 4, 1.0 / 3}, {3, 5, 2.0 / 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sires << " sires, " << c.dams << " dams");
    const int per = (c.dams + c.sires - 1) / c.sires;
    const int runs = 3000;
    std::vector<int> extra(c.sires, 0);
    for (int r = 0; r < runs; ++r) {
      CMatingWorld<unsigned char> w(Founders(2 * c.dams));
      std::vector<int> sires, dams;
      for (int i = 0; i < c.sires; ++i) sires.push_back(2 * i);
      for (int i = 0; i < c.dams; ++i) dams.push_back(2 * i + 1);
      w.SetParents(sires, dams, std::vector<int>(c.dams, 1));
      w.Pop.AssortBasis = DesignPhen;
      w.Pop.MatingDesign = MatingPAssort;
      for (int a = 0; a < 2 * c.dams; ++a) w.Anim[a].Phen = 100 - a;  // lower number better
      MyRnd.init_genrand(1000 + r);
      w.Sim->AssortMatingDesign(1);
      const Sim& s = *w.Sim;
      ASSERT_EQ(s.NoMating, c.dams);
      std::vector<int> count(c.sires, 0);
      for (int m = 0; m < s.NoMating; ++m) {
        ASSERT_EQ(AnimalOf(w, s.Mating[m].Dam), 2 * m + 1);  // dams best first
        if (m > 0) {
          ASSERT_GE(s.Mating[m].SireIdx, s.Mating[m - 1].SireIdx);  // blocks in sire order
        }
        ++count[s.Mating[m].SireIdx];
      }
      ASSERT_EQ(s.Mating[0].SireIdx, 0);
      ASSERT_EQ(AnimalOf(w, s.Mating[0].Sire), 0);  // the best sire takes the first block
      for (int j = 0; j < c.sires; ++j) {
        ASSERT_TRUE(count[j] == per || count[j] == per - 1);
        extra[j] += count[j] == per;
      }
      CMyRnd ref;
      ref.init_genrand(1000 + r);
      for (int k = 0; k < c.sires; ++k) ref.genrand_real2();
      ASSERT_EQ(MyRnd.RandUInt32(), ref.RandUInt32()) << "not " << c.sires << " draws";
    }
    for (int j = 0; j < c.sires; ++j)
      EXPECT_NEAR(static_cast<double>(extra[j]) / runs, c.extraShare, 0.04) << "sire " << j;
  }
}

TEST(AssortMating, UnknownBasisStopsTheRun) {
  const std::string want =
      orvak_test::AbortText("Unexpected error: in AssortMatingDesign function\n");

  const auto r = orvak_test::RunInChild([]() -> int {
    ErrorTag = "Error";
    IsTerminal = false;
    CMatingWorld<unsigned char> w(Founders(4));
    w.SetParents({0, 2}, {1, 3}, {1, 1});
    w.Pop.MatingDesign = MatingPAssort;
    w.Pop.AssortBasis = DesignRnd;
    w.Sim->AssortMatingDesign(1);
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, want);
}

}  // namespace
}  // namespace mating_test
