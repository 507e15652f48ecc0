// Mutation events: how many, where, and what they turn an allele into. None of these cases
// re-indexes (that runs a worker pool; see the thread tests).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "mutation/allele_fixture.h"

namespace {

class MutateTest : public testing::Test {
 protected:
  void SetUp() override {
    savedMax_ = _MAXNOALLELE;
    MyRnd.init_genrand(31337);
  }
  void TearDown() override { _MAXNOALLELE = savedMax_; }
  int savedMax_ = 0;
};

TEST_F(MutateTest, EventCountsPerAnimalArePoisson) {
  // 150 bi-allelic markers and 50 bi-allelic QTL, recurrent: every event flips one slot, so
  // the flipped slots of an animal are its events.
  std::vector<int> types(200, 0), alleles(200, 2);
  for (int h = 0; h < 200; h += 4) types[h] = 1;
  const int n = 20000;
  AlleleFixture<unsigned char> f(types, alleles, n);
  f.mut.MrkMutRate = 0.005;  // 300 slots: mean 1.5
  f.mut.QTLMutRate = 0.03;   // 100 slots: mean 3
  f.mut.MrkRecurrent = f.mut.QTLRecurrent = true;
  f.mut.Mutate(f.recs.data(), n);

  struct Kind {
    const char* name;
    int type;
    double mean;
    uint64_t counted, lost;
  };
  const Kind kinds[] = {{"markers", 0, 1.5, f.mut.NoMrkMut, f.mut.NoMrkMutLost},
                        {"QTL", 1, 3.0, f.mut.NoQTLMut, f.mut.NoQTLMutLost}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
      int events = 0;
      for (int h = 0; h < 200; ++h) {
        if (types[h] != k.type) continue;
        events += (f.pat[i][h] != 1) + (f.mat[i][h] != 1);
      }
      sum += events;
      sum2 += events * events;
    }
    double mean = sum / n, var = (sum2 - sum * sum / n) / (n - 1);
    EXPECT_EQ(k.counted, static_cast<uint64_t>(sum));
    EXPECT_EQ(k.lost, 0u);
    EXPECT_NEAR(mean, k.mean, 5 * std::sqrt(k.mean / n));
    EXPECT_NEAR(var, k.mean, 5 * k.mean * std::sqrt((2 + 1 / k.mean) / n));
  }
}

TEST_F(MutateTest, RecurrentMutationSwitchesUniformlyToAnotherKnownCode) {
  // One marker with 5 alleles, every record carrying code 3: each event goes to 1, 2, 4 or 5
  // with equal chance, never stays 3 and never leaves 1..5.
  const int n = 40000;
  AlleleFixture<unsigned short> f({0}, {5}, n);
  for (int i = 0; i < n; ++i) f.pat[i][0] = f.mat[i][0] = 3;
  f.mut.MrkMutRate = 0.5;
  f.mut.MrkRecurrent = true;
  f.mut.Mutate(f.recs.data(), n);
  std::vector<int> to(6, 0);
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    for (unsigned short c : {f.pat[i][0], f.mat[i][0]}) {
      ASSERT_GE(c, 1);
      ASSERT_LE(c, 5);
      if (c != 3) ++changed;
      ++to[c];
    }
  }
  EXPECT_EQ(static_cast<uint64_t>(changed), f.mut.NoMrkMut);
  EXPECT_EQ(f.loci[0].NoAllele, 5);
  for (int c : {1, 2, 4, 5}) EXPECT_NEAR(to[c], changed / 4.0, 5 * std::sqrt(changed * 3 / 16.0));
}

TEST_F(MutateTest, NewAllelesGetTheNextCodes) {
  // A marker with 3 alleles: the first event gives code 4, the next 5, ...; labels change only
  // at re-indexing. The QTL kind has rate 0 and stays as it was.
  const int n = 50;
  AlleleFixture<unsigned short> f({0, 1}, {3, 2}, n);
  f.mut.MrkMutRate = 0.2;
  f.mut.QTLMutRate = 0.0;
  f.mut.Mutate(f.recs.data(), n);
  ASSERT_GT(f.mut.NoMrkMut, 0u);
  EXPECT_EQ(f.loci[0].NoAllele, 3 + f.mut.NoMrkMut);
  std::vector<int> seen(f.loci[0].NoAllele + 1, 0);
  for (int i = 0; i < n; ++i) {
    ++seen[f.pat[i][0]];
    ++seen[f.mat[i][0]];
    EXPECT_EQ(f.pat[i][1], 1);
    EXPECT_EQ(f.mat[i][1], 1);
  }
  for (int c = 4; c <= f.loci[0].NoAllele; ++c) EXPECT_EQ(seen[c], 1) << "code " << c;
  EXPECT_EQ(f.loci[0].Labels[0], 3);
  EXPECT_EQ(f.loci[0].MaxLabel, 3);
  EXPECT_EQ(f.mut.NoQTLMut, 0u);
}

TEST_F(MutateTest, ZeroRatesDrawNothing) {
  AlleleFixture<unsigned char> f({0, 1, 0}, {2, 2, 3}, 100);
  f.mut.MrkMutRate = 0.0;
  f.mut.QTLMutRate = 0.0;
  CMyRnd twin;
  twin.init_genrand(31337);
  f.mut.Mutate(f.recs.data(), 100);
  EXPECT_EQ(MyRnd.RandUInt32(), twin.RandUInt32());
  EXPECT_EQ(f.mut.NoMrkMut + f.mut.NoQTLMut, 0u);
}

TEST_F(MutateTest, LociPastTheLabelLimitLoseNewAllelesWhileRecurrentOnesGoOn) {
  const int n = 200;
  AlleleFixture<unsigned short> f({0, 1}, {4, 2}, n);
  f.loci[0].MaxLabel = kMaxAlleleLabel + 1;
  f.mut.MrkMutRate = 0.3;
  f.mut.QTLMutRate = 0.3;
  f.mut.QTLRecurrent = true;
  f.mut.Mutate(f.recs.data(), n);
  EXPECT_GT(f.mut.NoMrkMutLost, 0u);
  EXPECT_EQ(f.mut.NoMrkMut, 0u);
  EXPECT_EQ(f.loci[0].NoAllele, 4);
  EXPECT_GT(f.mut.NoQTLMut, 0u);
  EXPECT_EQ(f.mut.NoQTLMutLost, 0u);
  for (int i = 0; i < n; ++i) ASSERT_EQ(f.pat[i][0], 1);

  // At the label limit itself new alleles are still made.
  AlleleFixture<unsigned short> g({0}, {4}, n);
  g.loci[0].MaxLabel = kMaxAlleleLabel;
  g.mut.MrkMutRate = 0.3;
  g.mut.Mutate(g.recs.data(), n);
  EXPECT_GT(g.mut.NoMrkMut, 0u);
  EXPECT_EQ(g.mut.NoMrkMutLost, 0u);

  // With lasting labels the limit holds for the labels already promised to the codes created
  // since the last re-indexing, not only for those given: a 16-bit locus, which re-indexes
  // seldom, stops at the same new allele as an 8-bit one.
  _MAXNOALLELE = 65535;
  AlleleFixture<unsigned short> w({0}, {4}, n);
  w.mut.AlleleLabel = true;
  w.loci[0].MaxLabel = 65000;
  w.loci[0].NoAllele = 200;  // code c > 4 is labelled 65000 + (c - 4): codes up to 255
  w.mut.MrkMutRate = 0.3;
  w.mut.Mutate(w.recs.data(), n);
  EXPECT_EQ(w.loci[0].NoAllele, 255);
  EXPECT_EQ(w.mut.NoMrkMut, 55u);
  EXPECT_GT(w.mut.NoMrkMutLost, 0u);
}

// A locus with every code taken, of which the generation carries only the first and the last:
// a new allele first frees the others by re-indexing that locus, in either width.
template <class T>
void ExpectFullLocusKeepsMutating(int known, int max, bool labels) {
  _MAXNOALLELE = max;
  const int n = 50;
  AlleleFixture<T> f({0, 0}, {known, 2}, n);
  f.loci[0].NoAllele = static_cast<T>(max);
  for (int i = 0; i < n; ++i) f.mat[i][0] = static_cast<T>(max);
  f.mut.MrkMutRate = 0.1;
  f.mut.AlleleLabel = labels;
  unsigned short* otherLabels = f.loci[1].Labels;
  f.mut.Mutate(f.recs.data(), n);
  ASSERT_GT(f.mut.NoMrkMut, 0u);
  EXPECT_EQ(f.mut.NoMrkMutLost, 0u);
  EXPECT_LE(f.loci[0].NoAllele, 2 + f.mut.NoMrkMut);
  // With labels the carried alleles keep theirs and the highest label passes every code
  // created; without, the labels are the new codes.
  EXPECT_EQ(f.loci[0].Labels[1], 1);
  EXPECT_EQ(f.loci[0].Labels[2], labels ? max : 2);
  if (labels) {
    EXPECT_GE(f.loci[0].MaxLabel, max);
  }
  // The other locus had nothing to free and is left as it was.
  EXPECT_EQ(f.loci[1].Labels, otherLabels);
  for (int i = 0; i < n; ++i) {
    ASSERT_LE(f.pat[i][0], f.loci[0].NoAllele);
    ASSERT_LE(f.mat[i][0], f.loci[0].NoAllele);
  }
}

TEST_F(MutateTest, FullLocusFreesItsLostCodesBeforeANewAllele) {
  {
    SCOPED_TRACE("8-bit, 255 alleles listed");
    ExpectFullLocusKeepsMutating<unsigned char>(255, 255, true);
  }
  {
    SCOPED_TRACE("8-bit, grown from 3 to 255 codes");
    ExpectFullLocusKeepsMutating<unsigned char>(3, 255, true);
  }
  {
    // Without labels: with them, 65535 codes created pass the label limit by design.
    SCOPED_TRACE("16-bit, grown from 2 to 65535 codes");
    ExpectFullLocusKeepsMutating<unsigned short>(2, 65535, false);
  }
}

TEST_F(MutateTest, MoreEventsThanSlotsAreCutToTheSlots) {
  // One marker has two slots; a mean of 10 events asks for more almost every time. Each
  // animal gets both slots mutated once, and the call ends.
  const int n = 500;
  AlleleFixture<unsigned short> f({0, 1}, {2, 2}, n);
  f.mut.MrkMutRate = 5.0;
  f.mut.MrkRecurrent = true;
  f.mut.Mutate(f.recs.data(), n);
  EXPECT_LE(f.mut.NoMrkMut, 2u * n);
  EXPECT_GT(f.mut.NoMrkMut, 2u * n - 5);  // P(fewer than 2 events) is about 5e-4 per animal
  uint64_t flipped = 0;
  for (int i = 0; i < n; ++i) flipped += (f.pat[i][0] == 2) + (f.mat[i][0] == 2);
  EXPECT_EQ(flipped, f.mut.NoMrkMut);
}

}  // namespace
