// Segregating-locus selection in the last historical generation: which loci stay, the rewritten
// genome model and genomes, thresholds, random subsets, the ascertainment-biased marker choice
// against its slow twin, and the failures and warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "historical/seg_loci_pick.h"
#include "hpx_world.h"
#include "reference/ascert_choice_ref.h"
#include "support/run_binary.h"

namespace {

constexpr int kN = 20;  // records; 40 haplotypes

// Sets locus h so that the first `counts[0]` of the 40 haplotypes carry code 1, the next
// counts[1] code 2, ..., and its allele number to the codes present (as after re-indexing).
template <class T>
void SetCounts(HpxWorld<T>& w, int h, const std::vector<int>& counts) {
  std::vector<int> codes;
  for (std::size_t a = 0; a < counts.size(); ++a) codes.insert(codes.end(), counts[a], int(a) + 1);
  ASSERT_EQ(codes.size(), 2u * kN);
  for (int i = 0; i < kN; ++i) w.Set(i, h, codes[2 * i], codes[2 * i + 1]);
  w.sim->Chrom[0].Loci[h]->NoAllele = static_cast<T>(counts.size());
}

// Chromosome 1: M Q M M Q M (places 0-5); chromosome 2: three markers (6-8); chromosome 3:
// M Q (9-10). Each locus gets the allele counts given (one entry: fixed).
template <class T>
std::unique_ptr<HpxWorld<T>> World(const std::vector<std::vector<int>>& counts, int threads) {
  std::unique_ptr<HpxWorld<T>> w(new HpxWorld<T>(
      {ChrSpec{60,
               {{0, 5, {}}, {1, 15, {}}, {0, 25, {}}, {0, 35, {}}, {1, 45, {}}, {0, 55, {}}}},
       ChrSpec{30, {{0, 5, {}}, {0, 15, {}}, {0, 25, {}}}},
       ChrSpec{20, {{0, 5, {}}, {1, 15, {}}}}},
      kN, threads));
  for (int h = 0; h < 11; ++h) SetCounts(*w, h, counts[static_cast<std::size_t>(h)]);
  return w;
}

const std::vector<int> kFixed{40};
const std::vector<int> kMaf15{6, 34};      // MAF 0.15
const std::vector<int> kMaf25{10, 30};     // 0.25
const std::vector<int> kMaf05Tri{30, 8, 2};  // 0.05, three alleles

// The kept places of the old genome, read back from the selected locus records.
template <class T>
std::vector<int> KeptPlaces(const SimClass<T>& s, const std::vector<SLocus<T>*>& before) {
  std::vector<int> kept;
  for (int k = 0; k < s.NoLoci; ++k)
    kept.push_back(static_cast<int>(std::find(before.begin(), before.end(), s.Chrom[0].Loci[k]) -
                                    before.begin()));
  return kept;
}

TEST(SegregatingLoci, KeepsTheSegregatingLociAndRewritesModelAndGenomes) {
  // Chromosome 2 is fixed throughout and keeps nothing; place 4 (a QTL) and 9 are fixed too.
  auto w = World<unsigned char>({kMaf15, kMaf25, kMaf05Tri, kMaf15, kFixed, kMaf25, kFixed, kFixed,
                                 kFixed, kFixed, kMaf15},
                                3);
  SimClass<unsigned char>& s = *w->sim;
  const std::vector<SLocus<unsigned char>*> before(s.Chrom[0].Loci, s.Chrom[0].Loci + 11);
  std::vector<std::vector<unsigned char>> old;
  for (int i = 0; i < kN; ++i) old.push_back(w->Genome(i));
  const int warnings = NoWarn;

  s.SelectSegregatingLoci_LHG(w->recs.data());

  // Every genome was made anew at the smaller size; the storage of the old size is gone.
  EXPECT_EQ(s.Genomes.Outstanding(), kN);
  EXPECT_EQ(s.Genomes.Pools(), 1);
  EXPECT_EQ(KeptPlaces(s, before), (std::vector<int>{0, 1, 2, 3, 5, 10}));
  EXPECT_EQ(s.NoMrk, 4);
  EXPECT_EQ(s.NoQTL, 2);
  EXPECT_EQ(s.NoLoci, 6);
  EXPECT_EQ(s.Chrom[0].NoMrk, 4);
  EXPECT_EQ(s.Chrom[0].NoQTL, 1);
  EXPECT_EQ(s.Chrom[1].NoMrk + s.Chrom[1].NoQTL, 0);
  EXPECT_EQ(s.Chrom[1].LociSelected, nullptr);
  EXPECT_EQ(s.Chrom[2].NoMrk, 0);
  EXPECT_EQ(s.Chrom[2].NoQTL, 1);
  EXPECT_EQ(s.Chrom[2].Loci, s.Chrom[0].Loci + 5);
  EXPECT_EQ(std::vector<int>(s.MrkIdx, s.MrkIdx + 4), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(std::vector<int>(s.QTLIdx, s.QTLIdx + 2), (std::vector<int>{1, 5}));
  EXPECT_EQ(s.LocusQTL, (std::vector<char>{0, 1, 0, 0, 0, 1}));
  const auto& [mrkSum, mrkSumSq] = s.RepSumLHG[2];
  const auto& [qtlSum, qtlSumSq] = s.RepSumLHG[3];
  EXPECT_EQ(mrkSum, 4);
  EXPECT_EQ(mrkSumSq, 16);
  EXPECT_EQ(qtlSum, 2);
  EXPECT_EQ(qtlSumSq, 4);
  EXPECT_DOUBLE_EQ(s.AvgAlleleMrk, 9.0 / 4);
  EXPECT_EQ(s.MaxAlleleMrk, 3);
  EXPECT_EQ(s.MinAlleleMrk, 2);
  EXPECT_DOUBLE_EQ(s.AvgAlleleQTL, 2.0);
  EXPECT_DOUBLE_EQ(s.AvgAllele, 13.0 / 6);
  EXPECT_EQ(s.MaxAllele, 3);
  EXPECT_EQ(s.MinAllele, 2);
  EXPECT_EQ(NoWarn, warnings);

  const std::vector<int> kept{0, 1, 2, 3, 5, 10};
  for (int i = 0; i < kN; ++i) {
    const std::vector<unsigned char> now = w->Genome(i);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(now[k], old[i][kept[k]]) << "record " << i << " locus " << k;
      EXPECT_EQ(now[6 + k], old[i][11 + kept[k]]) << "record " << i << " locus " << k;
    }
    // The chromosome pointers follow the new counts.
    EXPECT_EQ(w->recs[i].PatHap[2], w->recs[i].PatHap[0] + 5);
  }
}

TEST(SegregatingLoci, AFirstChromosomeWithoutKeptLociLeavesTheTableWhole) {
  auto w = World<unsigned char>({kFixed, kFixed, kFixed, kFixed, kFixed, kFixed, kMaf15, kFixed,
                                 kMaf25, kFixed, kMaf15},
                                2);
  SimClass<unsigned char>& s = *w->sim;
  const std::vector<SLocus<unsigned char>*> before(s.Chrom[0].Loci, s.Chrom[0].Loci + 11);
  s.SelectSegregatingLoci_LHG(w->recs.data());
  ASSERT_NE(s.Chrom[0].Loci, nullptr);
  EXPECT_EQ(s.Chrom[0].NoMrk + s.Chrom[0].NoQTL, 0);
  EXPECT_EQ(KeptPlaces(s, before), (std::vector<int>{6, 8, 10}));
  EXPECT_EQ(s.Chrom[1].Loci, s.Chrom[0].Loci);
}

TEST(SegregatingLoci, ThresholdsKeepLociWhoseMinorAlleleFrequencyReachesThem) {
  struct Case {
    const char* name;
    double mrk, qtl;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"no thresholds", -1, -1, {0, 1, 2, 3, 4, 5, 6, 10}},
      {"0.15 reached exactly", 0.15, 0.15, {0, 1, 3, 4, 5, 6, 10}},
      {"above 0.15", 0.16, 0.16, {1, 4, 5}},
      {"markers only", 0.2, -1, {1, 4, 5, 10}},
      {"no marker passes, QTL do", 0.3, -1, {1, 4, 10}},
  };
  // Places: 0 M .15, 1 Q .25, 2 M .05 (three alleles), 3 M .15, 4 Q .25, 5 M .25, 6 M .15,
  // 7-9 fixed, 10 Q .15.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = World<unsigned char>({kMaf15, kMaf25, kMaf05Tri, kMaf15, kMaf25, kMaf25, kMaf15,
                                   kFixed, kFixed, kFixed, kMaf15},
                                  2);
    SimClass<unsigned char>& s = *w->sim;
    const std::vector<SLocus<unsigned char>*> before(s.Chrom[0].Loci, s.Chrom[0].Loci + 11);
    s.MafThrMrk = c.mrk;
    s.MafThrQTL = c.qtl;
    s.SelectSegregatingLoci_LHG(w->recs.data());
    EXPECT_EQ(KeptPlaces(s, before), c.want);
  }
}

TEST(SegregatingLoci, RandomSubsetsAreTheSameForAnyThreadCountAndWidthAndWarnWhenShort) {
  struct Case {
    int nmrk, nqtl;
    double bias1, bias2;
    int wantMrk, wantQTL, wantWarnings;
  };
  const Case cases[] = {
      {3, 1, -1, -1, 3, 1, 0},
      {10, -1, -1, -1, 6, 3, 1},  // 6 markers pass
      {-1, 5, -1, -1, 6, 3, 1},   // 3 QTL pass
      {10, 5, -1, -1, 6, 3, 2},
      {2, -1, 0.1, 2, 2, 3, 0},   // ascertainment-biased choice of 2
      {9, -1, 0.1, 2, 6, 3, 1},   // more than the candidates: all, and the warning
  };
  const std::vector<std::vector<int>> counts{kMaf15, kMaf25, kMaf05Tri, kMaf15, kMaf25, kMaf25,
                                             kMaf15, kFixed, kMaf25,    kFixed, kMaf15};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nmrk " << c.nmrk << ", nqtl " << c.nqtl << ", bias "
                                    << c.bias2);
    std::vector<int> first;
    std::vector<unsigned char> firstGenome;
    for (int threads : {1, 4}) {
      MyRnd.init_genrand(77);
      auto w = World<unsigned char>(counts, threads);
      SimClass<unsigned char>& s = *w->sim;
      const std::vector<SLocus<unsigned char>*> before(s.Chrom[0].Loci, s.Chrom[0].Loci + 11);
      s.NMrkSel = c.nmrk;
      s.NQTLSel = c.nqtl;
      s.MafThrMrk = c.bias2 > 0 ? 0.01 : -1;
      s.AscertBias1 = c.bias1;
      s.AscertBias2 = c.bias2;
      const int warnings = NoWarn;
      s.SelectSegregatingLoci_LHG(w->recs.data());
      EXPECT_EQ(s.NoMrk, c.wantMrk);
      EXPECT_EQ(s.NoQTL, c.wantQTL);
      EXPECT_EQ(NoWarn - warnings, c.wantWarnings);
      if (first.empty()) {
        first = KeptPlaces(s, before);
        firstGenome = w->Genome(kN - 1);
        // The same with 16-bit codes.
        MyRnd.init_genrand(77);
        auto wide = World<unsigned short>(counts, threads);
        wide->sim->NMrkSel = c.nmrk;
        wide->sim->NQTLSel = c.nqtl;
        wide->sim->MafThrMrk = s.MafThrMrk;
        wide->sim->AscertBias1 = c.bias1;
        wide->sim->AscertBias2 = c.bias2;
        wide->sim->SelectSegregatingLoci_LHG(wide->recs.data());
        const std::vector<unsigned short> g = wide->Genome(kN - 1);
        EXPECT_TRUE(std::equal(g.begin(), g.end(), firstGenome.begin()));
      } else {
        EXPECT_EQ(KeptPlaces(s, before), first);
        EXPECT_EQ(w->Genome(kN - 1), firstGenome);
      }
    }
  }
}

TEST(SegregatingLoci, StopsWhenNothingIsKept) {
  orvak_test::RunResult r = orvak_test::RunInChild([] {
    auto w = World<unsigned char>(std::vector<std::vector<int>>(11, kFixed), 2);
    w->sim->SelectSegregatingLoci_LHG(w->recs.data());
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(" - Markers and QTLs are not segregating in last HP!\n"), std::string::npos)
      << r.Err;
}

TEST(MinorAlleleFreq, IsTheSmallestNonZeroCountOverTheHaplotypes) {
  struct Case {
    std::vector<int> counts;  // entry 0 unused
    int twoN;
    double want;
  };
  const Case cases[] = {
      {{0, 30, 170}, 200, 0.15},
      {{0, 150, 45, 5}, 200, 0.025},
      {{0, 0, 120, 0, 80}, 200, 0.4},
      {{0, 200}, 200, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(MinorAlleleFreq(c.counts.data(), static_cast<int>(c.counts.size()) - 1,
                                     c.twoN),
                     c.want);
}

TEST(AscertainmentTargets, AreUniformThinnedBelowTheFirstBiasNumber) {
  // b1 = 0.1, b2 = 1: density 1 on [0.1, 0.5) and t / 0.1 below, total 0.45. Shares below 0.05
  // and 0.1: 0.0125 / 0.45 = 0.02778 and 0.05 / 0.45 = 0.1111 (unthinned: 0.1 and 0.2).
  // b2 = 3: share below 0.1 is 0.025 / 0.425 = 0.0588. 200000 draws: sd below 0.0008.
  struct Case {
    double b1, b2, cut, want;
  };
  const Case cases[] = {{0.1, 1, 0.05, 0.0125 / 0.45},
                        {0.1, 1, 0.1, 0.05 / 0.45},
                        {0.1, 3, 0.1, 0.025 / 0.425},
                        {0.1, 1, 0.3, 0.25 / 0.45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "b1 " << c.b1 << ", b2 " << c.b2 << ", below " << c.cut);
    CMyRnd rnd;
    rnd.init_genrand(2024);
    int below = 0;
    const int n = 200000;
    for (int k = 0; k < n; ++k) {
      const double t = DrawAscertTarget(c.b1, c.b2, rnd);
      ASSERT_GE(t, 0.0);
      ASSERT_LT(t, 0.5);
      below += t < c.cut;
    }
    EXPECT_NEAR(static_cast<double>(below) / n, c.want, 0.004);
  }
}

TEST(AscertainedMarkers, ChoosesAsTheScanOverTheSortedOrderDoes) {
  // Minor allele frequencies on a coarse grid (2N = 40) give many equal keys and equal
  // distances on both sides of a target.
  CMyRnd gen;
  gen.init_genrand(31);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(gen.genrand_real2() * 80);
    std::vector<double> maf(static_cast<std::size_t>(n));
    for (auto& m : maf) m = (1 + static_cast<int>(gen.genrand_real2() * 20)) / 40.0;
    const double thr = (static_cast<int>(gen.genrand_real2() * 6)) / 40.0;
    const double b1 = 0.05 + 0.3 * gen.genrand_real2();
    const double b2 = 0.5 + 3 * gen.genrand_real2();
    const int nSel = static_cast<int>(gen.genrand_real2() * (n + 3)) - 1;
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << n << " markers, nSel " << nSel);
    CMyRnd a, b;
    a.init_genrand(1000 + round);
    b.init_genrand(1000 + round);
    const std::vector<int> fast = AscertainedMarkers(maf, thr, b1, b2, nSel, a);
    const std::vector<int> slow = AscertainedMarkersRef(maf, thr, b1, b2, nSel, b);
    ASSERT_EQ(fast, slow);
    ASSERT_EQ(a.RandUInt32(), b.RandUInt32());
    ++compared;
  }
  EXPECT_EQ(compared, 300);
}

TEST(AscertainedMarkers, TakesEveryCandidateWithoutALimitAndDrawsOnlyTheShuffle) {
  const std::vector<double> maf{0.3, 0.02, 0.25, 0.1, 0.45};
  for (int nSel : {-1, 4, 7}) {
    SCOPED_TRACE(nSel);
    CMyRnd a, b;
    a.init_genrand(5);
    b.init_genrand(5);
    std::vector<int> got = AscertainedMarkers(maf, 0.05, 0.1, 1, nSel, a);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{0, 2, 3, 4}));
    for (int k = 0; k < 5; ++k) b.genrand_real2();
    EXPECT_EQ(a.RandUInt32(), b.RandUInt32());
  }
}

}  // namespace
