// Generation 0 in complete linkage disequilibrium: the allele composition, the copying along
// the chromosome, the draws taken from the shared generator and the genotype distribution.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/complete_ld_counts.h"
#include "hpx_world.h"

namespace {

// True when `used` consumed exactly n uniforms of a generator seeded with `seed`.
template <class F>
bool TakesDraws(unsigned long seed, int n, F used) {
  CMyRnd a, b;
  a.init_genrand(seed);
  b.init_genrand(seed);
  used(a);
  for (int k = 0; k < n; ++k) b.genrand_real2();
  return a.RandUInt32() == b.RandUInt32() && a.RandUInt32() == b.RandUInt32();
}

struct CountCase {
  const char* name;
  std::vector<double> freq;
  std::vector<int> order;
  int twoN;
  std::vector<int> want;
};

TEST(CompleteLDCounts, RoundsEachShareAndGivesTheRestToTheLastAllele) {
  const std::vector<double> twelfth(12, 1.0 / 12);
  const CountCase cases[] = {
      {"four quarters of 10", {0.25, 0.25, 0.25, 0.25}, {2, 0, 3, 1}, 10, {3, 1, 3, 3}},
      {"third allele cut to 0", {0.45, 0.45, 0.05, 0.05}, {0, 1, 2, 3}, 10, {5, 5, 0, 0}},
      {"rest to a small allele", {0.45, 0.45, 0.05, 0.05}, {2, 3, 0, 1}, 10, {5, 3, 1, 1}},
      {"one allele", {1.0}, {0}, 8, {8}},
      {"halves go up", {0.25, 0.75}, {0, 1}, 6, {2, 4}},
      {"below a half drops", {0.2, 0.8}, {0, 1}, 6, {1, 5}},
      {"twelve equal alleles in 18",
       twelfth,
       {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       18,
       {0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompleteLDCountsInOrder(c.freq.data(), c.order, c.twoN), c.want);
  }
}

TEST(CompleteLDCounts, SumsToTheHaplotypesAndTakesOneDrawPerAllele) {
  struct Case {
    std::vector<double> freq;
    int twoN;
    std::size_t wantAlleles;
  };
  const Case cases[] = {
      {{1.0}, 10, 1},
      {{0.1, 0.2, 0.3, 0.4}, 7, 4},
      {std::vector<double>(12, 1.0 / 12), 18, 12},
      {std::vector<double>(20, 0.05), 6, 6},  // more alleles than haplotypes: cut to 2N
  };
  for (const auto& c : cases) {
    const int nAlleles = static_cast<int>(c.freq.size());
    SCOPED_TRACE(testing::Message() << nAlleles << " alleles, 2N = " << c.twoN);
    for (unsigned long seed = 1; seed <= 30; ++seed) {
      std::vector<int> got;
      EXPECT_TRUE(TakesDraws(seed, static_cast<int>(c.wantAlleles), [&](CMyRnd& r) {
        got = CompleteLDCounts(c.freq.data(), nAlleles, c.twoN, r);
      }));
      ASSERT_EQ(got.size(), c.wantAlleles);
      int sum = 0;
      for (int x : got) {
        EXPECT_GE(x, 0);
        sum += x;
      }
      EXPECT_EQ(sum, c.twoN);
    }
  }
}

TEST(ShuffleInts, EveryOrderOfThreeIsEquallyLikely) {
  // 6 orders, 60000 shuffles: each expected 10000 times, sd about 91.
  CMyRnd rnd;
  rnd.init_genrand(17);
  std::map<std::vector<int>, int> seen;
  for (int k = 0; k < 60000; ++k) {
    std::vector<int> a{0, 1, 2};
    ShuffleInts(a.data(), 3, rnd);
    ++seen[a];
  }
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& s : seen) EXPECT_NEAR(s.second, 10000, 450);
}

template <class T>
void ExpectSameGenomes(HpxWorld<T>& a, HpxWorld<unsigned char>& b) {
  for (int i = 0; i < static_cast<int>(a.recs.size()); ++i) {
    const std::vector<T> ga = a.Genome(i);
    const std::vector<unsigned char> gb = b.Genome(i);
    ASSERT_TRUE(std::equal(ga.begin(), ga.end(), gb.begin())) << "record " << i;
  }
}

// Three chromosomes: markers under cld m, joint cld mq, and one without a request.
std::vector<ChrSpec> ThreeChromosomes() {
  // Complete LD for markers needs one allele number for all of them.
  ChrSpec m = EvenChr(50, 6, 2, 1);
  for (auto& l : m.loci)
    if (l.type == 0) l.freq = {0.5, 0.3, 0.2};
  ChrSpec mq = EvenChr(50, 5, 3, 7);
  ChrSpec none = EvenChr(50, 4, 2, 0);
  return {m, mq, none};
}

TEST(GenerateCompleteLD, CopiesTheFirstCodesAlongTheChromosomeForAnyThreadCountAndWidth) {
  const int n = 25;
  MyRnd.init_genrand(4242);
  HpxWorld<unsigned char> one(ThreeChromosomes(), n, 1);
  one.sim->GenerateCompleteLD(one.recs.data());
  const uint32_t after = MyRnd.RandUInt32();

  SimClass<unsigned char>& s = *one.sim;
  // Chromosome 1: every marker carries the first marker's codes; its QTL are untouched (1).
  // Chromosome 2: every locus carries the first marker's codes. Chromosome 3: untouched.
  std::map<int, int> composition;
  for (int i = 0; i < n; ++i) {
    const SRec<unsigned char>& r = one.recs[static_cast<std::size_t>(i)];
    for (int c = 0; c < 3; ++c) {
      const SChrom<unsigned char>& chr = s.Chrom[c];
      const int first = 0;  // EvenChr puts a marker first
      for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
        const bool copied = (c == 0 && chr.Loci[k]->Type == 0) || c == 1;
        SCOPED_TRACE(testing::Message() << "record " << i << ", chr " << c + 1 << ", locus " << k);
        if (copied) {
          EXPECT_EQ(r.PatHap[c][k], r.PatHap[c][first]);
          EXPECT_EQ(r.MatHap[c][k], r.MatHap[c][first]);
        } else {
          EXPECT_EQ(r.PatHap[c][k], 1);
          EXPECT_EQ(r.MatHap[c][k], 1);
        }
      }
    }
    ++composition[r.PatHap[0][0]];
    ++composition[r.MatHap[0][0]];
  }
  // Each record draws its pair from the whole composition on its own, so the generation holds
  // the three codes but not necessarily in the composition's proportions.
  EXPECT_EQ(composition.size(), 3u);
  EXPECT_EQ(composition.begin()->first, 1);
  EXPECT_EQ(composition.rbegin()->first, 3);

  // Draws: chromosome 1 takes 3 (marker counts) + 25 seeds, chromosome 2 takes 2 + 2 (marker
  // and QTL counts) + 25, chromosome 3 takes 25 seeds without any request.
  CMyRnd check;
  check.init_genrand(4242);
  for (int k = 0; k < 3 + 25 + 4 + 25 + 25; ++k) check.RandUInt32();
  EXPECT_EQ(after, check.RandUInt32());

  for (int threads : {3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    MyRnd.init_genrand(4242);
    HpxWorld<unsigned char> narrow(ThreeChromosomes(), n, threads);
    narrow.sim->GenerateCompleteLD(narrow.recs.data());
    ExpectSameGenomes(narrow, one);
    MyRnd.init_genrand(4242);
    HpxWorld<unsigned short> wide(ThreeChromosomes(), n, threads);
    wide.sim->GenerateCompleteLD(wide.recs.data());
    ExpectSameGenomes(wide, one);
  }
}

TEST(GenerateCompleteLD, GenotypesAreDrawnWithoutReplacementFromTheComposition) {
  // N = 5, two alleles of frequency 0.5: each record takes two of the ten codes {5 x 1, 5 x 2}.
  // Homozygous with probability 2 * 5 * 4 / (10 * 9) = 0.4444 (0.5 if drawn with replacement).
  // 3000 replicates of 5 records: sd of the share about 0.0041.
  int homo = 0, total = 0;
  for (unsigned long rep = 0; rep < 3000; ++rep) {
    MyRnd.init_genrand(1000 + rep);
    HpxWorld<unsigned char> w({EvenChr(10, 3, 0, 1)}, 5, 2);
    w.sim->GenerateCompleteLD(w.recs.data());
    for (const auto& r : w.recs) {
      homo += r.PatHap[0][0] == r.MatHap[0][0];
      ++total;
    }
  }
  EXPECT_NEAR(static_cast<double>(homo) / total, 4.0 / 9.0, 0.015);
}

TEST(GenerateCompleteLD, ARequestForAMissingKindFillsNothingAndTheOtherStands) {
  struct Case {
    const char* name;
    int nMrk, nQTL;
    unsigned char cld;
    bool mrkFilled, qtlFilled;
  };
  const Case cases[] = {
      {"m without markers", 0, 4, 1, false, false},
      {"q without QTL", 4, 0, 2, false, false},
      {"m q without QTL", 4, 0, 3, true, false},
      {"m q without markers", 0, 4, 3, false, true},
      {"mq without QTL", 4, 0, 7, true, false},
      {"mq without markers", 0, 4, 7, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MyRnd.init_genrand(99);
    ChrSpec chr = EvenChr(20, c.nMrk, c.nQTL, c.cld);
    for (auto& l : chr.loci) l.freq = {0.2, 0.2, 0.2, 0.2, 0.2};
    HpxWorld<unsigned char> w({chr}, 30, 2);
    w.sim->GenerateCompleteLD(w.recs.data());
    // The request itself stays as written, for replicates whose loci differ.
    EXPECT_EQ(w.sim->Chrom[0].CLD, c.cld);
    bool anyCode5 = false, allEqualAlong = true;
    for (const auto& r : w.recs)
      for (int k = 0; k < 4; ++k) {
        anyCode5 |= r.PatHap[0][k] == 5 || r.MatHap[0][k] == 5;
        allEqualAlong &= r.PatHap[0][k] == r.PatHap[0][0] && r.MatHap[0][k] == r.MatHap[0][0];
      }
    // Filled loci hold codes 1..5 (each 12 of 60 copies), identical along the chromosome;
    // loci left for the regular draws still hold the fixture's code 1.
    EXPECT_EQ(anyCode5, c.mrkFilled || c.qtlFilled);
    EXPECT_TRUE(allEqualAlong);
  }
}

}  // namespace
