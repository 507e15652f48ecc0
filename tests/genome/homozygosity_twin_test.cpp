// Marker homozygosity of an animal against its slow twin on random genomes: markers and QTL
// interleaved, chromosomes without loci or without markers, X chromosomes in males and females,
// spans around the vector widths, and 16-bit codes that agree in their low byte.
#include <gtest/gtest.h>

#include <random>

#include "genome_fixture.h"
#include "reference/mrk_homozy_ref.h"

namespace {

using genome_test::ChromSpec;
using genome_test::Genome;

template <class T>
class HomozygosityTwin : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(HomozygosityTwin, Widths);

TYPED_TEST(HomozygosityTwin, CountEqualsThePerMarkerLoop) {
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
      // Lengths up to 70 loci run the vector loops through full blocks and tails; one in six
      // chromosomes has no loci, one in six only QTL.
      const int shape = static_cast<int>(rng() % 6);
      const int n = shape == 0 ? 0 : static_cast<int>(rng() % 71);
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
