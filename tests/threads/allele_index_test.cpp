// Allele re-indexing on its worker pool: codes are compacted, every allele keeps its label,
// and the result does not depend on the number of threads or on the allele-code width.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "mutation/allele_fixture.h"
#include "reference/allele_reindex_ref.h"

namespace {

template <class T>
std::vector<int> Codes(const AlleleFixture<T>& f, int h) {
  std::vector<int> v;
  for (int i = 0; i < f.Rows(); ++i) {
    v.push_back(f.pat[i][h]);
    v.push_back(f.mat[i][h]);
  }
  return v;
}

template <class T>
std::vector<int> Labels(const SLocus<T>& l) {
  return std::vector<int>(l.Labels, l.Labels + l.NoAllele + 1);
}

// A marker known with 3 alleles that gained code 4; code 2 has been lost.
template <class T>
void WorkedExample(bool alleleLabel, const std::vector<int>& wantLabels, int wantMax) {
  AlleleFixture<T> f({0}, {3}, 3);
  f.loci[0].NoAllele = 4;
  const T pat[] = {1, 3, 4}, mat[] = {3, 1, 4};
  for (int i = 0; i < 3; ++i) {
    f.pat[i][0] = pat[i];
    f.mat[i][0] = mat[i];
  }
  f.mut.AlleleLabel = alleleLabel;
  f.mut.IndexAlleles(f.recs.data(), 3, false);
  EXPECT_EQ(Codes(f, 0), (std::vector<int>{1, 2, 2, 1, 3, 3}));
  EXPECT_EQ(Labels(f.loci[0]), wantLabels);
  EXPECT_EQ(f.loci[0].MaxLabel, wantMax);
}

TEST(ThreadsAlleleIndex, CompactsCodesAndKeepsLabels) {
  SCOPED_TRACE("8-bit");
  WorkedExample<unsigned char>(true, {3, 1, 3, 4}, 4);
  WorkedExample<unsigned char>(false, {3, 1, 2, 3}, 3);
  SCOPED_TRACE("16-bit");
  WorkedExample<unsigned short>(true, {3, 1, 3, 4}, 4);
  WorkedExample<unsigned short>(false, {3, 1, 2, 3}, 3);
}

TEST(ThreadsAlleleIndex, LeavesLociWithNothingToRenumber) {
  // Locus 0: all codes present, none new. Locus 1: code 2 absent but no new codes.
  AlleleFixture<unsigned char> f({0, 0}, {3, 3}, 3);
  for (int i = 0; i < 3; ++i) f.pat[i][0] = f.mat[i][0] = static_cast<unsigned char>(i + 1);
  for (int i = 0; i < 3; ++i) f.pat[i][1] = f.mat[i][1] = i == 1 ? 3 : 1;
  f.mut.AlleleLabel = true;
  unsigned short* keep0 = f.loci[0].Labels;
  unsigned short* keep1 = f.loci[1].Labels;
  f.mut.IndexAlleles(f.recs.data(), 3, false);
  EXPECT_EQ(f.loci[0].Labels, keep0);
  EXPECT_EQ(f.loci[1].Labels, keep1);
  EXPECT_EQ(f.loci[1].NoAllele, 3);

  // Asked for every locus: the full one is still left alone, the other is compacted.
  f.mut.IndexAlleles(f.recs.data(), 3, true);
  EXPECT_EQ(f.loci[0].Labels, keep0);
  EXPECT_EQ(Labels(f.loci[1]), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(Codes(f, 1), (std::vector<int>{1, 1, 2, 2, 1, 1}));
}

// Random loci with new codes and lost codes; labels chosen as earlier re-indexings leave them.
template <class T>
void FillRandom(AlleleFixture<T>& f, unsigned seed) {
  std::mt19937 gen(seed);
  for (std::size_t h = 0; h < f.loci.size(); ++h) {
    SLocus<T>& l = f.loci[h];
    int c0 = l.Labels[0];
    int label = 0;
    for (int c = 1; c <= c0; ++c) {
      label += 1 + static_cast<int>(gen() % 3);
      l.Labels[c] = static_cast<unsigned short>(label);
    }
    l.MaxLabel = static_cast<unsigned short>(label + gen() % 4);
    l.NoAllele = static_cast<T>(c0 + gen() % 4);  // some new codes, or none
    for (int i = 0; i < f.Rows(); ++i) {
      // Codes drawn from a few favourites so that some codes end up absent.
      f.pat[i][h] = static_cast<T>(1 + gen() % l.NoAllele);
      f.mat[i][h] = static_cast<T>(h % 3 == 0 ? 1 + gen() % l.NoAllele
                                              : 1 + (gen() % 2) * (l.NoAllele - 1));
    }
  }
}

template <class T>
int LabelToBe(const SLocus<T>& l, int c, bool alleleLabel) {
  if (!alleleLabel) return -1;
  return c <= l.Labels[0] ? l.Labels[c] : l.MaxLabel + (c - l.Labels[0]);
}

TEST(ThreadsAlleleIndex, MatchesTheSlowTwinForAnyThreadCount) {
  const int nLoci = 700;  // three work items
  std::vector<int> types(nLoci, 0), alleles(nLoci);
  for (int h = 0; h < nLoci; ++h) {
    types[h] = h % 7 == 0;
    alleles[h] = 2 + h % 9;
  }
  for (bool alleleLabel : {true, false}) {
    for (bool all : {false, true}) {
      // The slow twin's result.
      AlleleFixture<unsigned char> ref(types, alleles, 40);
      FillRandom(ref, 99);
      std::vector<std::vector<int>> labelBefore(nLoci);
      for (int h = 0; h < nLoci; ++h)
        for (int c : Codes(ref, h))
          labelBefore[h].push_back(LabelToBe(ref.loci[h], c, alleleLabel));
      for (int h = 0; h < nLoci; ++h) {
        std::vector<unsigned char*> slots;
        for (int i = 0; i < ref.Rows(); ++i) {
          slots.push_back(&ref.pat[i][h]);
          slots.push_back(&ref.mat[i][h]);
        }
        RefIndexLocus(ref.loci[h], slots, all, alleleLabel);
      }
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "labels " << alleleLabel << ", all " << all << ", "
                                        << threads << " threads");
        AlleleFixture<unsigned char> f(types, alleles, 40);
        FillRandom(f, 99);
        f.mut.NoThreads = threads;
        f.mut.AlleleLabel = alleleLabel;
        f.mut.IndexAlleles(f.recs.data(), f.Rows(), all);
        for (int h = 0; h < nLoci; ++h) {
          ASSERT_EQ(Codes(f, h), Codes(ref, h)) << "locus " << h;
          ASSERT_EQ(Labels(f.loci[h]), Labels(ref.loci[h])) << "locus " << h;
          ASSERT_EQ(f.loci[h].MaxLabel, ref.loci[h].MaxLabel) << "locus " << h;
          if (!alleleLabel) continue;
          // Every allele still carries the label it had (or was due) before.
          std::vector<int> after;
          for (int c : Codes(f, h)) after.push_back(f.loci[h].Labels[c]);
          ASSERT_EQ(after, labelBefore[h]) << "locus " << h;
        }
      }
    }
  }
}

TEST(ThreadsAlleleIndex, FullEightBitLocusIsReindexedBeforeANewAllele) {
  _MAXNOALLELE = 255;
  MyRnd.init_genrand(5);
  // A locus known with 3 alleles that has grown to 255 codes, of which only 1 and 255 are
  // carried: re-indexing frees 253 codes first.
  AlleleFixture<unsigned char> f({0}, {255}, 20);
  f.loci[0].Labels[0] = 3;
  f.loci[0].MaxLabel = 3;
  for (int i = 0; i < 20; ++i) f.mat[i][0] = 255;
  f.mut.MrkMutRate = 0.2;
  f.mut.AlleleLabel = true;
  f.mut.Mutate(f.recs.data(), 20);
  ASSERT_GT(f.mut.NoMrkMut, 0u);
  EXPECT_EQ(f.mut.NoMrkMutLost, 0u);
  EXPECT_LE(f.loci[0].NoAllele, 2 + f.mut.NoMrkMut);
  EXPECT_EQ(f.loci[0].Labels[1], 1);
  EXPECT_EQ(f.loci[0].Labels[2], 255);

  // Every one of the 255 codes carried: nothing can be freed and the events are lost.
  MyRnd.init_genrand(5);
  AlleleFixture<unsigned char> g({0}, {255}, 128);
  g.loci[0].Labels[0] = 3;
  g.loci[0].MaxLabel = 3;
  for (int i = 0; i < 128; ++i) {
    g.pat[i][0] = static_cast<unsigned char>(1 + i);
    g.mat[i][0] = static_cast<unsigned char>(1 + (127 + i) % 255);
  }
  g.mut.MrkMutRate = 0.05;
  g.mut.Mutate(g.recs.data(), 128);
  EXPECT_EQ(g.mut.NoMrkMut, 0u);
  EXPECT_GT(g.mut.NoMrkMutLost, 0u);
  EXPECT_EQ(g.loci[0].NoAllele, 255);
}

// Generations of random copying and new-allele mutation, then the final re-indexing; returns
// every code and label and the counters.
template <class T>
std::vector<long> SimulateGenerations(int threads) {
  _MAXNOALLELE = sizeof(T) == 1 ? 255 : 65535;
  MyRnd.init_genrand(2718);
  const int nLoci = 60, n = 80;
  std::vector<int> types(nLoci), alleles(nLoci);
  for (int h = 0; h < nLoci; ++h) {
    types[h] = h % 5 == 0;
    alleles[h] = 2 + h % 3;
  }
  AlleleFixture<T> f(types, alleles, n);
  f.mut.MrkMutRate = 0.01;
  f.mut.QTLMutRate = 0.01;
  f.mut.AlleleLabel = true;
  f.mut.NoThreads = threads;
  std::mt19937 gen(1);
  for (int i = 0; i < n; ++i)
    for (int h = 0; h < nLoci; ++h) {
      f.pat[i][h] = static_cast<T>(1 + gen() % alleles[h]);
      f.mat[i][h] = static_cast<T>(1 + gen() % alleles[h]);
    }
  for (int g = 0; g < 30; ++g) {
    auto oldPat = f.pat, oldMat = f.mat;
    for (int i = 0; i < n; ++i) {
      f.pat[i] = oldPat[gen() % n];
      f.mat[i] = oldMat[gen() % n];
      f.patPtr[i] = f.pat[i].data();
      f.matPtr[i] = f.mat[i].data();
    }
    f.mut.Mutate(f.recs.data(), n);
  }
  f.mut.IndexAlleles(f.recs.data(), n, true);
  std::vector<long> out = {static_cast<long>(f.mut.NoMrkMut), static_cast<long>(f.mut.NoQTLMut),
                           static_cast<long>(f.mut.NoMrkMutLost)};
  for (int h = 0; h < nLoci; ++h) {
    for (int c : Codes(f, h)) out.push_back(c);
    for (int l : Labels(f.loci[h])) out.push_back(l);
    out.push_back(f.loci[h].MaxLabel);
  }
  return out;
}

TEST(ThreadsAlleleIndex, EightAndSixteenBitRunsAgree) {
  const std::vector<long> eight = SimulateGenerations<unsigned char>(1);
  EXPECT_GT(eight[0], 0);
  EXPECT_EQ(SimulateGenerations<unsigned short>(1), eight);
  EXPECT_EQ(SimulateGenerations<unsigned char>(5), eight);
  EXPECT_EQ(SimulateGenerations<unsigned short>(5), eight);
}

}  // namespace
