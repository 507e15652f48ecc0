// Alleles of the first historical generation: drawn from the frequencies, unique codes, loci
// under complete linkage disequilibrium left alone, and a male's two equal X copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hist_world.h"
#include "reference/first_gen_ref.h"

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

// Random genomes: one to four chromosomes with markers and QTL of one to seven alleles (the
// frequencies of some not summing to 1), unique codes, cld requests, an X, and the locus records
// of the whole genome shuffled so that map order and record order differ.
template <class T>
void CompareFirstGenerationWithReference(unsigned seed, int threads) {
  std::mt19937 gen(seed);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << threads << " threads");
    std::vector<ChromSpec> chroms(1 + gen() % 4);
    const char* nma[] = {"", "unique", "all"};
    for (auto& c : chroms) {
      c.len = 100;
      const int n = 1 + gen() % 40;
      for (int k = 0; k < n; ++k) {
        c.pos.push_back(k);
        c.type.push_back(gen() % 4 == 0);
      }
      c.x = gen() % 5 == 0;
      c.nma = nma[gen() % 3];
      c.cld = static_cast<unsigned char>(gen() % 3 == 0 ? 1 + gen() % 3 : 0);
    }
    HistWorld<T> w(chroms, threads);
    SimClass<T>& sim = *w.sim;
    std::shuffle(sim.Chrom[0].Loci, sim.Chrom[0].Loci + sim.NoLoci, gen);
    std::vector<std::vector<double>> freqs(sim.NoLoci);
    for (int k = 0; k < sim.NoLoci; ++k) {
      SLocus<T>& l = *sim.Chrom[0].Loci[k];
      const int n = 1 + gen() % 7;
      double sum = 0;
      for (int a = 0; a < n; ++a) sum += (1 + gen() % 10);
      for (int a = 0; a < n; ++a) freqs[k].push_back((1 + gen() % 10) / sum);
      l.NoAlleleInput = l.NoAllele = static_cast<T>(n);
      l.Freq = freqs[k].data();
    }
    const int n = 1 + gen() % 30;
    MyRnd.init_genrand(seed + trial);
    w.SetSchedule({0}, {n}, static_cast<int>(gen() % (n + 1)), 1);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < sim.NoLoci; ++k) {
        w.bufA[i].PatHap[0][k] = w.bufB[i].PatHap[0][k] = static_cast<T>(100 + k % 50);
        w.bufA[i].MatHap[0][k] = w.bufB[i].MatHap[0][k] = static_cast<T>(150 + k % 50);
      }
    w.SampleFirstGeneration();
    ReferenceFirstGeneration(sim, w.bufB.data(), n, sim.HistPop.NMaleFirst, seed + trial);
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(Genome(w.bufA[i], sim.NoLoci), Genome(w.bufB[i], sim.NoLoci)) << "record " << i;
  }
}

TEST(FirstGeneration, AgreesWithTheLocusByLocusReference) {
  CompareFirstGenerationWithReference<unsigned char>(21, 1);
  CompareFirstGenerationWithReference<unsigned short>(22, 3);
}

}  // namespace
