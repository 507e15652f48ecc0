// LD decay statistics: the fast routine against the slow twin, independence of the thread
// count and the allele-code width, the marker sample and its draws, the refusal of loci with
// too many alleles, and r2 and X2' of unlinked markers against their expectation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "foundation/print_warn.h"
#include "ld_fixture.h"
#include "output/ld_rules.h"

namespace orvak_test {
namespace {

template <class T>
class LDStat : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(LDStat, Widths);

void ExpectSameAsTwin(const SLDBin* fast, const std::vector<orvak_ref::LDRefBin>& slow) {
  for (int b = 0; b < kLDBins; ++b) {
    SCOPED_TRACE(testing::Message() << "bin " << b);
    EXPECT_EQ(fast[b].NPairs, slow[b].NPairs);
    EXPECT_NEAR(fast[b].MeanDPrime, slow[b].MeanDPrime, 1e-12);
    EXPECT_NEAR(fast[b].MeanR2, slow[b].MeanR2, 1e-12);
    EXPECT_NEAR(fast[b].MeanX2Prime, slow[b].MeanX2Prime, 1e-12);
    EXPECT_NEAR(fast[b].SDDPrime, slow[b].SDDPrime, 1e-9);
    EXPECT_NEAR(fast[b].SDR2, slow[b].SDR2, 1e-9);
    EXPECT_NEAR(fast[b].SDX2Prime, slow[b].SDX2Prime, 1e-9);
  }
}

// Linked multi-allelic markers with rare alleles (pooled, or refusing the marker), on two
// chromosomes, spaced so that pairs fall into many bins; haplotype counts below, at and past
// a multiple of 64; alleles absent from the sample; markers fixed in the sample (FixEvery: every
// such marker carries allele 1 only) and markers with a single allele (OneAllele: every such
// marker), which are never sampled.
struct TwinCase {
  int Chromosomes, Markers, Alleles, Animals;
  double Step, Keep, Maft, MaxDist;
  std::vector<double> Weights;
  int FixEvery = 0, OneAllele = 0;
};
const TwinCase kTwinCases[] = {
    {2, 40, 2, 60, 0.13, 0.9, 0.05, 5.0, {0.7, 0.3}},
    {1, 60, 4, 60, 0.31, 0.8, 0.05, 20.0, {0.6, 0.3, 0.06, 0.04}},
    {2, 30, 5, 60, 0.05, 0.95, 0.15, 1.0, {0.5, 0.3, 0.1, 0.06, 0.04}},
    {1, 50, 3, 60, 2.1, 0.97, 0.26, 100.0, {0.7, 0.15, 0.15}},  // pool near its bound 0.308
    {1, 25, 6, 60, 0.0, 0.5, 0.05, 5.0, {0.3, 0.3, 0.2, 0.1, 0.07, 0.03}},  // all at one position
    {1, 40, 2, 32, 0.1, 0.8, 0.05, 5.0, {0.6, 0.4}, 3, 7},        // 64 haplotypes
    {2, 30, 4, 33, 0.1, 0.8, 0.05, 5.0, {0.6, 0.4, 0.0, 0.0}, 4},  // 66; alleles 3, 4 absent
    {1, 40, 3, 97, 0.1, 0.9, 0.1, 5.0, {0.5, 0.35, 0.15}, 5, 6},  // 194 haplotypes
    {1, 20, 2, 1, 0.1, 0.5, 0.05, 5.0, {0.5, 0.5}},                // 2 haplotypes
    {1, 30, 7, 31, 0.2, 0.85, 0.05, 5.0, {0.4, 0.2, 0.2, 0.08, 0.06, 0.04, 0.02}, 4},  // 62
};

TYPED_TEST(LDStat, MatchesTheSlowTwin) {
  int row = 0;
  for (const TwinCase& c : kTwinCases) {
    SCOPED_TRACE(testing::Message() << "case " << row++);
    LDSetup<TypeParam> s(c.Chromosomes, c.Markers, c.Alleles, c.Step, c.Animals);
    s.f.pop->LDMaft = c.Maft;
    s.f.pop->LDMaxDist = c.MaxDist;
    s.DrawLinked(c.Keep, c.Weights, 100 + row);
    for (int h = 0; h < s.f.sim->NoLoci; ++h) {
      const bool fixed = c.FixEvery > 0 && h % c.FixEvery == 1;
      const bool single = c.OneAllele > 0 && h % c.OneAllele == 2;
      if (!fixed && !single) continue;
      if (single) s.f.sim->Chrom[0].Loci[h]->NoAllele = 1;
      for (SRec<TypeParam>& a : s.f.anim) a.PatHap[0][h] = a.MatHap[0][h] = 1;
    }
    s.Run(3);
    ExpectSameAsTwin(s.Bins(), orvak_ref::LDDecayByHaplotypes(s.RefMarkers(), c.Maft, c.MaxDist));
    int pairs = 0;
    for (int b = 0; b < kLDBins; ++b) pairs += s.Bins()[b].NPairs;
    EXPECT_GT(pairs, 0) << "the case measures some pairs";
  }
}

// The bins are the same bytes for any number of workers, and for 8- and 16-bit codes; 194
// haplotypes fill four words of bit planes, fewer than the workers at the higher counts.
TEST(LDStatRepeat, SameBinsForAnyThreadCountAndWidth) {
  std::vector<SLDBin> first;
  for (int threads : {1, 2, 3, 8, 200}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    LDSetup<unsigned char> a(2, 150, 4, 0.04, 97);
    a.DrawLinked(0.9, {0.4, 0.3, 0.2, 0.1}, 5);
    a.Run(threads);
    LDSetup<unsigned short> b(2, 150, 4, 0.04, 97);
    b.DrawLinked(0.9, {0.4, 0.3, 0.2, 0.1}, 5);
    b.Run(threads);
    EXPECT_EQ(std::memcmp(a.Bins(), b.Bins(), sizeof(SLDBin) * kLDBins), 0);
    if (first.empty()) {
      first.assign(a.Bins(), a.Bins() + kLDBins);
      EXPECT_EQ(a.f.sim->LDSlices.size(), 1u);
    } else {
      EXPECT_EQ(std::memcmp(a.Bins(), first.data(), sizeof(SLDBin) * kLDBins), 0);
    }
  }
}

// Slices hold at least 20 markers; the last ends at S - 2, the last marker being only a partner.
TEST(LDStatRepeat, SlicesOfAtLeastTwentyMarkers) {
  struct SliceCase {
    int Markers, Threads;
    std::vector<std::pair<int, int>> Want;
  };
  const SliceCase cases[] = {
      {39, 8, {{0, 37}}},
      {1, 4, {{0, -1}}},
      {60, 2, {{0, 29}, {30, 58}}},
      {100, 8, {{0, 19}, {20, 39}, {40, 59}, {60, 79}, {80, 98}}},
      {45, 2, {{0, 21}, {22, 43}}},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Markers << " markers, " << c.Threads << " threads");
    LDSetup<unsigned char> s(1, c.Markers, 2, 0.01, 20);
    s.DrawLinked(0.5, {0.5, 0.5}, 3);
    s.f.pop->LDMaft = 0.001;  // every marker polymorphic in the sample is taken
    s.Run(c.Threads);
    ASSERT_EQ(s.f.sim->LDNoSel, c.Markers);
    EXPECT_EQ(s.f.sim->LDSlices, c.Want);
  }
}

// More candidates than the target: one uniform per candidate from MyRnd, and the target met;
// otherwise no draw and every candidate that passes is used. Only the named chromosome is
// sampled, with a default target of 10 markers per cM of it.
TEST(LDStatSample, ShuffleDrawsAndTargets) {
  struct SampleCase {
    int Target;  // 0: default from the analysed length
    std::vector<unsigned char> Chr;
    int WantDraws, WantSelected;
  };
  // Two chromosomes of 40 markers 0.1 cM apart (length 4 cM: default target 40 per chromosome).
  const SampleCase cases[] = {
      {0, {0, 1}, 0, 40},
      {0, {1, 1}, 0, 80},
      {25, {0, 1}, 40, 25},
      {25, {1, 1}, 80, 25},
      {80, {1, 1}, 0, 80},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.Target << ", chr " << int(c.Chr[0])
                                    << int(c.Chr[1]));
    LDSetup<unsigned char> s(2, 40, 2, 0.1, 50);
    s.DrawLinked(0.0, {0.5, 0.5}, 9);
    s.ldChr = c.Chr;
    s.f.pop->OutLDChr = s.ldChr.data();
    s.f.pop->LDNoMrk = c.Target;
    MyRnd.init_genrand(77);
    s.Run(2);
    const double next = MyRnd.genrand_real2();
    MyRnd.init_genrand(77);
    for (int i = 0; i < c.WantDraws; ++i) MyRnd.genrand_real2();
    EXPECT_EQ(next, MyRnd.genrand_real2()) << "draws taken from MyRnd";
    EXPECT_EQ(s.f.sim->LDNoSel, c.WantSelected);
    for (int i = 0; i < s.f.sim->LDNoSel; ++i) {
      EXPECT_EQ(c.Chr[s.f.sim->LDSelChr[i]], 1);
      if (i > 0) {
        EXPECT_LT(s.f.sim->LDSelPos[i - 1], s.f.sim->LDSelPos[i]);
      }
    }
  }
}

// No or one usable marker: no pair, every bin zero (whatever the row held before).
TYPED_TEST(LDStat, TooFewMarkersLeaveZeroBins) {
  for (int usable : {0, 1}) {
    SCOPED_TRACE(testing::Message() << usable << " usable markers");
    LDSetup<TypeParam> s(1, 10, 2, 0.1, 20);
    s.DrawLinked(0.0, {1.0, 0.0}, 1);  // every marker fixed for allele 1
    if (usable) {
      for (int i = 0; i < 20; ++i) s.f.anim[i].PatHap[0][4] = 2;
    }
    std::memset(s.f.stat[0].LDBins, 0x55, sizeof(SLDBin) * kLDBins);
    s.Run(4);
    EXPECT_EQ(s.f.sim->LDNoSel, usable);
    SLDBin zero[kLDBins] = {};
    EXPECT_EQ(std::memcmp(s.Bins(), zero, sizeof zero), 0);
  }
}

// A marker with more than 20 alleles skips the generation, now and in later replicates.
TYPED_TEST(LDStat, TooManyAllelesSkipsTheGeneration) {
  LDSetup<TypeParam> s(1, 10, 2, 0.1, 20);
  s.f.sim->Chrom[0].Loci[3]->NoAllele = 21;
  std::memset(s.f.stat[0].LDBins, 0x55, sizeof(SLDBin) * kLDBins);
  const std::vector<SLDBin> before(s.Bins(), s.Bins() + kLDBins);
  const int warnings = NoWarn;
  PW.Len = 0;
  PW.Data[0] = '\0';
  s.Run(1);
  EXPECT_EQ(std::string(PW.Data, PW.Len),
            std::string(WarnTag) +
                " - Number of alleles is too large (>20). LD calculation is skipped.\n");
  PW.Len = 0;
  EXPECT_EQ(NoWarn, warnings + 1);
  EXPECT_EQ(s.ldGen[0], 0);
  EXPECT_EQ(s.skipped[0], 1);
  EXPECT_EQ(std::memcmp(s.Bins(), before.data(), sizeof(SLDBin) * kLDBins), 0);
  s.Run(1);  // the request stays cleared: no second warning
  EXPECT_EQ(NoWarn, warnings + 1);
}

// Unlinked markers in a sample of N haplotypes: E[r2] = 1/N for any number of alleles, and
// E[X2'] = (k - 1)/N with k equally likely alleles. A rule summing fewer cells, or normalising
// X2' by k instead of k - 1, misses these by far more than the tolerance.
TEST(LDStatTheory, UnlinkedMarkersAgainstExpectation) {
  for (int k : {2, 3}) {
    SCOPED_TRACE(testing::Message() << k << " alleles");
    LDSetup<unsigned char> s(1, 150, k, 0.02, 200);
    s.DrawLinked(0.0, std::vector<double>(k, 1.0), 2024 + k);
    s.Run(4);
    const double N = 400;
    long long pairs = 0;
    double r2 = 0, x2 = 0;
    for (int b = 0; b < kLDBins; ++b) {
      pairs += s.Bins()[b].NPairs;
      r2 += s.Bins()[b].MeanR2 * s.Bins()[b].NPairs;
      x2 += s.Bins()[b].MeanX2Prime * s.Bins()[b].NPairs;
    }
    ASSERT_EQ(pairs, 150 * 149 / 2);
    EXPECT_NEAR(r2 / pairs, 1.0 / (N - 1), 0.08 / N);
    EXPECT_NEAR(x2 / pairs, (k - 1) / (N - 1), 0.08 * (k - 1) / N);
  }
}

// Complete linkage: every pair has D' = X2' = 1, and r2 = 1 for two alleles, with SD 0.
TEST(LDStatTheory, IdenticalMarkersAreInCompleteLD) {
  for (int k : {2, 3}) {
    SCOPED_TRACE(testing::Message() << k << " alleles");
    LDSetup<unsigned char> s(1, 30, k, 0.1, 40);
    s.DrawLinked(1.0, k == 2 ? std::vector<double>{0.6, 0.4} : std::vector<double>{0.5, 0.3, 0.2},
                 8);
    s.Run(2);
    int pairs = 0;
    for (int b = 0; b < kLDBins; ++b) {
      const SLDBin& bin = s.Bins()[b];
      pairs += bin.NPairs;
      if (bin.NPairs == 0) continue;
      SCOPED_TRACE(testing::Message() << "bin " << b);
      EXPECT_NEAR(bin.MeanDPrime, 1.0, 1e-12);
      EXPECT_NEAR(bin.MeanX2Prime, 1.0, 1e-12);
      EXPECT_NEAR(bin.SDDPrime, 0.0, 1e-6);
      if (k == 2) {
        EXPECT_NEAR(bin.MeanR2, 1.0, 1e-12);
      }
    }
    EXPECT_EQ(pairs, 30 * 29 / 2);
  }
}

}  // namespace
}  // namespace orvak_test
