// Simulated missing genotypes and genotyping errors: counts per animal against the binomial,
// per-animal gamma rates, agreement with the generation counters, and errors that never give
// back the true genotype.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "output/sim_fixture.h"

namespace orvak_test {
namespace {

// One chromosome of 100 markers (alleles 2 to 5) and a few QTL.
std::vector<std::vector<LocusSpec>> ManyMarkers() {
  std::vector<LocusSpec> c;
  for (int k = 0; k < 100; ++k) {
    c.push_back({'M', 2 + k % 4});
    if (k % 25 == 0) c.push_back({'Q', 2});
  }
  return {c};
}

struct AnimalCounts {
  int missing = 0;  // loci written as 0 0
  int errors = 0;   // loci written with another genotype than the true one
};

// Reads an allele-pair file and compares every locus with the animal's true marker genotype.
template <class T>
std::vector<AnimalCounts> CountMarkerSpoils(SimFixture<T>& f, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  std::vector<AnimalCounts> out;
  const SimClass<T>& s = *f.sim;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int id;
    ls >> id;
    const SRec<T>& a = f.anim[id - 1];
    AnimalCounts c;
    for (int m = 0; m < s.NoMrk; ++m) {
      int p, q;
      ls >> p >> q;
      const int h = s.MrkIdx[m];
      const int tp = a.PatHap[0][h], tm = a.MatHap[0][h];
      if (p == 0 && q == 0) {
        ++c.missing;
      } else if (!((p == tp && q == tm) || (p == tm && q == tp))) {
        ++c.errors;
      } else if (p != tp || q != tm) {
        ADD_FAILURE() << "animal " << id << " marker " << m << ": alleles swapped, not an error";
      }
    }
    out.push_back(c);
  }
  return out;
}

struct Moments {
  double mean, var;
};

template <class F>
Moments MomentsOf(const std::vector<AnimalCounts>& v, F get) {
  double s = 0, ss = 0;
  for (const auto& c : v) s += get(c);
  const double mean = s / v.size();
  for (const auto& c : v) ss += (get(c) - mean) * (get(c) - mean);
  return {mean, ss / (v.size() - 1)};
}

template <class T>
std::string WriteSpoiled(SimFixture<T>& f, double miss, double missShape, double err,
                         double errShape) {
  SimClass<T>& s = *f.sim;
  s.MissRateMrk = miss;
  s.MissShapeMrk = missShape;
  s.ErrRateMrk = err;
  s.ErrShapeMrk = errShape;
  s.MissShapeQTL = s.ErrShapeQTL = -1;
  TempFile file;
  s.FpMrk = file.get();
  MyRnd.init_genrand(2024);
  s.SaveGenotype(0, f.pop->NoAnim - 1, 0, 0);
  return file.Content();
}

constexpr int kAnimals = 3000;
constexpr int kMarkers = 100;

// Fixed rates: missing ~ Binomial(100, 0.1); errors ~ Binomial(100 - missing, 0.05), so
// E = 0.05 * 90 = 4.5 and Var = E[n'] p(1-p) + p^2 Var(n') = 4.275 + 0.0225 = 4.2975.
TEST(GenotypeErrors, FixedRatesFollowTheBinomialPerAnimal) {
  SimFixture<unsigned char> f(ManyMarkers());
  f.Populate(kAnimals / 2, kAnimals / 2);
  const auto counts = CountMarkerSpoils(f, WriteSpoiled(f, 0.1, -1, 0.05, -1));
  ASSERT_EQ(counts.size(), static_cast<size_t>(kAnimals));

  const Moments miss = MomentsOf(counts, [](const AnimalCounts& c) { return c.missing; });
  EXPECT_NEAR(miss.mean, 10.0, 0.2);
  EXPECT_NEAR(miss.var, 9.0, 0.9);
  const Moments err = MomentsOf(counts, [](const AnimalCounts& c) { return c.errors; });
  EXPECT_NEAR(err.mean, 4.5, 0.15);
  EXPECT_NEAR(err.var, 4.2975, 0.5);

  unsigned long long totalMiss = 0, totalErr = 0;
  for (const auto& c : counts) totalMiss += c.missing, totalErr += c.errors;
  EXPECT_EQ(f.stat[0].NMissMrk, totalMiss);
  EXPECT_EQ(f.stat[0].NErrMrk, totalErr);  // every induced error changed the genotype
  EXPECT_EQ(f.stat[0].NMissQTL, 0u);
  EXPECT_EQ(f.stat[0].NErrQTL, 0u);
}

// With shape 2 each animal's rate is 0.1 * Gamma(2) / 2: mean 0.1, variance 0.005, so the count
// has variance 100 * E[r(1-r)] + 100^2 * 0.005 = 8.5 + 50 = 58.5 instead of the binomial's 9.
TEST(GenotypeErrors, GammaShapeGivesEachAnimalItsOwnRate) {
  SimFixture<unsigned char> f(ManyMarkers());
  f.Populate(kAnimals / 2, kAnimals / 2);
  const auto counts = CountMarkerSpoils(f, WriteSpoiled(f, 0.1, 2.0, 0.0, -1));
  const Moments miss = MomentsOf(counts, [](const AnimalCounts& c) { return c.missing; });
  EXPECT_NEAR(miss.mean, 10.0, 0.5);
  EXPECT_NEAR(miss.var, 58.5, 8.0);
  for (const auto& c : counts) EXPECT_EQ(c.errors, 0);
  unsigned long long total = 0;
  for (const auto& c : counts) total += c.missing;
  EXPECT_EQ(f.stat[0].NMissMrk, total);
}

// The merged file marks missing loci 5 and counts markers and QTL apart.
TEST(GenotypeErrors, MergedFileCountsMarkersAndQTLApart) {
  std::vector<LocusSpec> c;
  for (int k = 0; k < 40; ++k) c.push_back({k % 4 == 1 ? 'Q' : 'M', 2});
  SimFixture<unsigned short> f({c});
  f.Populate(200, 200);
  SimClass<unsigned short>& s = *f.sim;
  f.pop->GenoFormat = GenoSeq;
  s.MissRateMrk = 0.2;
  s.MissRateQTL = 0.5;
  s.MissShapeMrk = s.MissShapeQTL = s.ErrShapeMrk = s.ErrShapeQTL = -1;
  TempFile file;
  s.FpMrkQTL = file.get();
  MyRnd.init_genrand(77);
  s.SaveGenotype(0, 399, 0, 0);
  std::istringstream in(file.Content());
  std::string line;
  std::getline(in, line);
  unsigned long long fives[2] = {0, 0};
  while (std::getline(in, line)) {
    const std::string codes = line.substr(8);
    ASSERT_EQ(codes.size(), 40u);
    for (int h = 0; h < 40; ++h)
      if (codes[h] == '5') ++fives[h % 4 == 1];
  }
  EXPECT_EQ(f.stat[0].NMissMrk, fives[0]);
  EXPECT_EQ(f.stat[0].NMissQTL, fives[1]);
  EXPECT_NEAR(fives[0] / (400.0 * 30), 0.2, 0.015);
  EXPECT_NEAR(fives[1] / (400.0 * 10), 0.5, 0.03);
}

// A merged file of a genome without QTL does nothing for the QTL, not even their gamma draws,
// which would move the per-animal marker rates of the private generator.
TEST(GenotypeErrors, MergedFileWithoutQTLTakesNoQTLDraws) {
  auto write = [](double qtlShape) {
    std::vector<LocusSpec> c(30, LocusSpec{'M', 2});
    SimFixture<unsigned char> f({c});
    f.Populate(20, 20);
    SimClass<unsigned char>& s = *f.sim;
    f.pop->GenoFormat = GenoSeq;
    s.MissRateMrk = 0.2;
    s.MissShapeMrk = 2.0;
    s.ErrShapeMrk = -1;
    s.MissRateQTL = s.ErrRateQTL = 0.1;
    s.MissShapeQTL = s.ErrShapeQTL = qtlShape;
    TempFile file;
    s.FpMrkQTL = file.get();
    MyRnd.init_genrand(5);
    s.SaveGenotype(0, 39, 0, 0);
    return file.Content();
  };
  EXPECT_EQ(write(3.0), write(-1.0));
}

template <class T>
class InduceGenErrTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(InduceGenErrTest, Widths);

// For every true genotype of loci with 1, 2 and 5 alleles, with labels equal to the codes and
// with other labels: the error is never the true genotype, and uses the locus's labels.
TYPED_TEST(InduceGenErrTest, NeverGivesBackTheTrueGenotype) {
  SimFixture<TypeParam> f({{{'M', 1}, {'M', 2}, {'Q', 5}}});
  f.Populate(1, 0);
  SimClass<TypeParam>& s = *f.sim;
  TypeParam* pat = f.anim[0].PatHap[0];
  TypeParam* mat = f.anim[0].MatHap[0];
  MyRnd.init_genrand(8);
  for (bool labelled : {false, true}) {
    s.AlleleLabel = labelled;
    for (int h = 0; h < 3; ++h) {
      SLocus<TypeParam>& l = *s.Chrom[0].Loci[h];
      const int n = l.NoAllele;
      for (int c = 1; c <= n; ++c)
        l.Labels[c] = static_cast<unsigned short>(labelled ? 7 * c + 3 : c);
      for (int tp = 1; tp <= n; ++tp) {
        for (int tm = 1; tm <= n; ++tm) {
          SCOPED_TRACE(testing::Message() << "labels " << labelled << " alleles " << n
                                          << " genotype " << tp << "," << tm);
          pat[h] = static_cast<TypeParam>(tp);
          mat[h] = static_cast<TypeParam>(tm);
          const unsigned short lp = l.Labels[tp], lm = l.Labels[tm];
          unsigned long long count = 0;
          bool secondLabelSeen = false;
          for (int k = 0; k < 400; ++k) {
            unsigned short a1 = 0, a2 = 0;
            s.InduceGenErr(h, pat, mat, a1, a2, count);
            ASSERT_FALSE((a1 == lp && a2 == lm) || (a1 == lm && a2 == lp));
            if (n >= 2) {
              bool known1 = false, known2 = false;
              for (int c = 1; c <= n; ++c) known1 |= a1 == l.Labels[c], known2 |= a2 == l.Labels[c];
              ASSERT_TRUE(known1 && known2) << a1 << "," << a2;
            } else {
              // the single label moves to its neighbour: 1 -> 2, any other x -> x - 1
              const unsigned short moved = lp > 1 ? lp - 1 : lp + 1;
              secondLabelSeen |= a1 == moved || a2 == moved;
            }
          }
          EXPECT_EQ(count, 400u);
          // A monomorphic locus is written with a neighbouring label (2 where the truth is 1).
          if (n == 1) {
            EXPECT_TRUE(secondLabelSeen);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvak_test
