// Alleles of the first historical generation: drawn from the frequencies, unique codes, loci
// under complete linkage disequilibrium left alone, and a male's two equal X copies.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hist_world.h"

namespace {

TEST(FirstGeneration, DrawsCodesByCumulativeFrequency) {
  const int n = 3000;
  HistWorld<unsigned char> w({ChromSpec{100, {10, 20}, {0, 1}}}, 3);
  std::vector<double> freq3 = {0.2, 0.3, 0.5}, freq1 = {1.0};
  SLocus<unsigned char>& three = *w.sim->Chrom[0].Loci[0];
  SLocus<unsigned char>& one = *w.sim->Chrom[0].Loci[1];
  three.Freq = freq3.data();
  three.NoAlleleInput = three.NoAllele = 3;
  one.Freq = freq1.data();
  one.NoAlleleInput = one.NoAllele = 1;
  MyRnd.init_genrand(99);
  w.SetSchedule({0}, {n}, n / 2, n / 2);
  w.SampleFirstGeneration();
  int count[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const SRec<unsigned char>& r = w.bufA[i];
    ASSERT_GE(r.PatHap[0][0], 1);
    ASSERT_LE(r.PatHap[0][0], 3);
    ++count[r.PatHap[0][0]];
    ++count[r.MatHap[0][0]];
    ASSERT_EQ(r.PatHap[0][1], 1);  // a locus with one allele
    ASSERT_EQ(r.MatHap[0][1], 1);
  }
  // 6000 draws: a standard error below 0.0065 for each share.
  for (int a = 1; a <= 3; ++a)
    EXPECT_NEAR(count[a] / (2.0 * n), freq3[a - 1], 0.025) << "allele " << a;
}

TEST(FirstGeneration, UniqueMarkerCodesAndDrawnQTL) {
  HistWorld<unsigned char> w(
      {ChromSpec{100, {10, 20, 30, 40}, {0, 1, 0, 0}, false, "unique"}, ChromSpec{50, {5}, {0}}},
      2);
  MyRnd.init_genrand(3);
  w.SetSchedule({0}, {3}, 1, 1);
  w.SampleFirstGeneration();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    const SRec<unsigned char>& r = w.bufA[i];
    for (int k : {0, 2, 3}) {
      EXPECT_EQ(r.PatHap[0][k], 2 * i + 1);
      EXPECT_EQ(r.MatHap[0][k], 2 * i + 2);
    }
    EXPECT_TRUE(r.PatHap[0][1] == 1 || r.PatHap[0][1] == 2);  // the QTL is drawn
    EXPECT_TRUE(r.PatHap[1][0] == 1 || r.PatHap[1][0] == 2);  // another chromosome is drawn
  }
}

TEST(FirstGeneration, LeavesCompleteLDLociAndCopiesTheMaleX) {
  // Chromosome 1: cld on markers only; chromosome 2: an X with cld on markers and QTL.
  HistWorld<unsigned char> w({ChromSpec{100, {10, 20, 30}, {0, 1, 0}, false, "", 1},
                              ChromSpec{100, {10, 20}, {0, 1}, true, "", 3}},
                             2);
  MyRnd.init_genrand(8);
  w.SetSchedule({0}, {6}, 2, 2);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 5; ++k) {
      w.bufA[i].PatHap[0][k] = 77;
      w.bufA[i].MatHap[0][k] = static_cast<unsigned char>(80 + i);
    }
  w.SampleFirstGeneration();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    const SRec<unsigned char>& r = w.bufA[i];
    EXPECT_EQ(r.PatHap[0][0], 77);
    EXPECT_EQ(r.PatHap[0][2], 77);
    EXPECT_LE(r.PatHap[0][1], 2);  // the QTL of chromosome 1 is drawn
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(r.MatHap[1][k], 80 + i);
      EXPECT_EQ(r.PatHap[1][k], i < 2 ? 80 + i : 77);  // males carry their maternal X twice
    }
  }
}

}  // namespace
