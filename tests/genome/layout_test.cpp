// Haplotype layout, index lists and marker homozygosity on a genome written out by hand.
#include <gtest/gtest.h>

#include "genome_fixture.h"

namespace {

using genome_test::ChromSpec;
using genome_test::Genome;

// Chromosome 1: marker, QTL, marker; chromosome 2: no loci; chromosome 3: QTL first, then a
// marker; chromosome 4 (X): two markers.
const std::vector<ChromSpec> kGenome = {
    {100, {{'M', 10}, {'Q', 20}, {'M', 30}}},
    {50, {}},
    {80, {{'Q', 5}, {'M', 7}}},
    {60, {{'M', 1}, {'M', 2}}, true},
};

template <class T>
class LayoutTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(LayoutTest, Widths);

TYPED_TEST(LayoutTest, PointersAndIndexListsFollowTheLocusTable) {
  Genome<TypeParam> g(kGenome);
  SimClass<TypeParam>& s = *g.sim;
  SRec<TypeParam>* a = g.Animal();
  // Pointer k sits at the first locus of chromosome k; an empty chromosome has no span.
  const int want[] = {0, 3, 3, 5};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a->PatHap[k] - a->PatHap[0], want[k]);
    EXPECT_EQ(a->MatHap[k] - a->MatHap[0], want[k]);
  }
  // Markers and QTL interleaved by position: each list gives its kind's places in genome order.
  EXPECT_EQ(std::vector<int>(s.MrkIdx, s.MrkIdx + s.NoMrk), (std::vector<int>{0, 2, 4, 5, 6}));
  EXPECT_EQ(std::vector<int>(s.QTLIdx, s.QTLIdx + s.NoQTL), (std::vector<int>{1, 3}));
  EXPECT_EQ(s.LocusQTL, (std::vector<char>{0, 1, 0, 1, 0, 0, 0}));
  // Slices: chromosome 2 points at the next free entries; chromosome 3's first marker is its
  // first haplotype index + 1 because a QTL comes first.
  const int mrkSlice[] = {0, 2, 2, 3}, qtlSlice[] = {0, 1, 1, 2};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.Chrom[k].MrkIdx - s.MrkIdx, mrkSlice[k]);
    EXPECT_EQ(s.Chrom[k].QTLIdx - s.QTLIdx, qtlSlice[k]);
  }
  EXPECT_EQ(s.Chrom[2].MrkIdx[0], 4);
}

TYPED_TEST(LayoutTest, IndexListsThatDoNotAddUpStopTheRun) {
  Genome<TypeParam> g(kGenome);
  g.sim->NoMrk = 4;  // one fewer than the table holds
  EXPECT_DEATH(g.sim->GetMrkQTLIdx(), "Function GetMrkQTLIdx\\(\\)");
}

struct HomoCase {
  const char* name;
  int sex;
  const char* pat;
  const char* mat;
  int wantCount;
};
// Locus table: M Q M | Q M | M M (X). Five markers in the genome.
const HomoCase kHomoCases[] = {
    {"female, all equal", 0, "1111111", "1212111", 5},
    {"female, X markers differ", 0, "1111111", "1111122", 3},
    {"male skips his X but the X stays in the denominator", 1, "1111111", "1111111", 3},
    {"male with unequal autosomal markers", 1, "1111111", "2222222", 0},
    {"QTL codes do not count", 0, "1211111", "1111111", 5},
};

TYPED_TEST(LayoutTest, HomozygosityCountsEqualMarkersOverAllMarkers) {
  Genome<TypeParam> g(kGenome);
  for (const HomoCase& c : kHomoCases) {
    SCOPED_TRACE(c.name);
    SRec<TypeParam>* a = g.Animal(c.pat, c.mat, c.sex);
    EXPECT_EQ(g.sim->MrkHomozy(a), c.wantCount);
    EXPECT_DOUBLE_EQ(a->Homo, c.wantCount / 5.0);
  }
}

TYPED_TEST(LayoutTest, HomozygosityWithoutMarkersIsZero) {
  Genome<TypeParam> g({{100, {{'Q', 10}}}});
  SRec<TypeParam>* a = g.Animal("1", "1");
  a->Homo = 0.5;
  EXPECT_EQ(g.sim->MrkHomozy(a), 0);
  EXPECT_EQ(a->Homo, 0.0);
}

TYPED_TEST(LayoutTest, MaleWithMarkersOnlyOnTheXHasNoHomozygosity) {
  Genome<TypeParam> g({{100, {{'Q', 10}}}, {60, {{'M', 1}, {'M', 2}}, true}});
  SRec<TypeParam>* a = g.Animal("111", "111", 1);
  EXPECT_EQ(g.sim->MrkHomozy(a), 0);
  EXPECT_EQ(a->Homo, 0.0);
}

}  // namespace
