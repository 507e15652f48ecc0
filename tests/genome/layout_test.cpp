// Haplotype layout, index lists and marker homozygosity on genomes written out by hand, and
// marker homozygosity against its slow twin on random genomes.
#include <gtest/gtest.h>

#include <random>

#include "genome_fixture.h"
#include "reference/mrk_homozy_ref.h"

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

// Against the slow twin on random genomes: markers and QTL interleaved, chromosomes without loci
// or without markers, X chromosomes in males and females, spans around the vector widths, and
// 16-bit codes that agree in their low byte.
TYPED_TEST(LayoutTest, HomozygosityEqualsThePerMarkerLoopOnRandomGenomes) {
  using T = TypeParam;
  // Three codes: two are equal in 8 bits and differ in 16 (257 and 1 share their low byte).
  const T codes[3] = {1, static_cast<T>(sizeof(T) == 1 ? 2 : 257), 3};
  std::mt19937 rng(24);
  for (int genome = 0; genome < 60; ++genome) {
    SCOPED_TRACE(genome);
    std::vector<ChromSpec> chroms(1 + rng() % 5);
    for (ChromSpec& c : chroms) {
      c.Len = 100;
      c.X = rng() % 4 == 0;
      // Up to 150 loci: none, one or two whole blocks of the count and a tail of any length; one
      // in six chromosomes has no loci, one in six only QTL.
      const int shape = static_cast<int>(rng() % 6);
      const int n = shape == 0 ? 0 : static_cast<int>(rng() % 151);
      for (int k = 0; k < n; ++k)
        c.Loci.push_back({shape == 1 || rng() % 3 == 0 ? 'Q' : 'M', 1.0 + k});
    }
    Genome<T> g(chroms);
    SimClass<T>& s = *g.sim;
    for (int a = 0; a < 8; ++a) {
      SRec<T>* r = g.Animal("", "", static_cast<int>(rng() % 2));
      // Mostly equal pairs, so that both counts are far from 0 and from the marker number.
      for (int h = 0; h < s.NoLoci; ++h) {
        r->PatHap[0][h] = codes[rng() % 3];
        r->MatHap[0][h] = rng() % 3 == 0 ? codes[rng() % 3] : r->PatHap[0][h];
      }
      const int want = RefMrkHomozy(s, *r);
      EXPECT_EQ(s.MrkHomozy(r), want) << "sex " << int(r->Sex);
      EXPECT_EQ(r->Homo, s.NoMrk > 0 ? static_cast<double>(want) / s.NoMrk : 0.0);
    }
  }
}

}  // namespace
