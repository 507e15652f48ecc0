// Linkage-map files: the plain and the sex-specific layout, and the numbering of markers and
// QTL in the separate and the merged maps.
#include <gtest/gtest.h>

#include <string>

#include "hpx_world.h"

namespace {

// Chromosome 1: M 1.5, Q 2.25, M 10; chromosome 2: Q 0.5, M 3.
std::vector<ChrSpec> TwoChromosomes(double femaleScale2) {
  ChrSpec a{20, {{0, 1.5, {0.5, 0.5}}, {1, 2.25, {0.5, 0.5}}, {0, 10, {0.5, 0.5}}}};
  ChrSpec b{5, {{1, 0.5, {0.5, 0.5}}, {0, 3, {0.5, 0.5}}}};
  b.femaleScale = femaleScale2;
  return {a, b};
}

template <class T>
std::string Map(SimClass<T>& s, char isQTL, bool both) {
  return CaptureFile([&](FILE* fp) {
    s.FpLmMrk = s.FpLmQTL = s.FpLmMrkQTL = fp;
    s.SaveLinkageMap(isQTL, both);
  });
}

TEST(LinkageMap, WritesOneLinePerLocusNumberedByKindInMapOrder) {
  HpxWorld<unsigned char> w(TwoChromosomes(1.0), 2, 1);
  SimClass<unsigned char>& s = *w.sim;
  EXPECT_EQ(Map(s, 0, false),
            "ID          Chr    Position\n"
            "M1           1     1.50000\n"
            "M2           1    10.00000\n"
            "M3           2     3.00000\n");
  EXPECT_EQ(Map(s, 1, false),
            "ID          Chr    Position\n"
            "Q1           1     2.25000\n"
            "Q2           2     0.50000\n");
  EXPECT_EQ(Map(s, 0, true),
            "ID          Chr    Position\n"
            "M1           1     1.50000\n"
            "Q1           1     2.25000\n"
            "M2           1    10.00000\n"
            "Q2           2     0.50000\n"
            "M3           2     3.00000\n");
}

TEST(LinkageMap, OneSexSpecificScaleGivesEveryLineMaleAndFemalePositions) {
  HpxWorld<unsigned short> w(TwoChromosomes(1.2), 2, 1);
  SimClass<unsigned short>& s = *w.sim;
  EXPECT_EQ(Map(s, 0, false),
            "ID          Chr   Input_Pos    Male_Map  Female_Map\n"
            "M1           1     1.50000     1.50000     1.50000\n"
            "M2           1    10.00000    10.00000    10.00000\n"
            "M3           2     3.00000     3.00000     3.60000\n");
  EXPECT_EQ(Map(s, 1, false),
            "ID          Chr   Input_Pos    Male_Map  Female_Map\n"
            "Q1           1     2.25000     2.25000     2.25000\n"
            "Q2           2     0.50000     0.50000     0.60000\n");
}

}  // namespace
