// QTL effects of the base population: draws, scaling to the requested variance (with and without
// an X chromosome), allele statistics, genetic values and phenotypes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/err_msg.h"
#include "foundation/my_rnd.h"
#include "genome_fixture.h"
#include "system/work_queue.h"

namespace {

using genome_test::ChromSpec;
using genome_test::Genome;
using genome_test::LocusSpec;

// n QTL with a marker before every other one, all with the same number of alleles.
std::vector<LocusSpec> QTL(int n, int alleles) {
  std::vector<LocusSpec> v;
  for (int k = 0; k < n; ++k) {
    if (k % 2 == 0) v.push_back({'M', 1.0 + 2 * k, alleles});
    v.push_back({'Q', 2.0 + 2 * k, alleles});
  }
  return v;
}

// A last historical generation: n animals, the first nMales male, random codes, normal
// polygenic values and residuals, every other animal with a record.
template <class T>
struct BasePop {
  BasePop(Genome<T>& g, int n, int monomorphicQTL = -1) : recs(n), counts(n, 1) {
    SimClass<T>& s = *g.sim;
    nMales = n / 2;
    for (int i = 0; i < n; ++i) {
      SRec<T>& r = recs[i];
      std::memset(static_cast<void*>(&r), 0, sizeof r);
      r.ShareCount = &counts[i];
      r.Sex = i < nMales;
      s.AllocRecChr(&r);
      for (int h = 0; h < s.NoLoci; ++h) {
        const int a = s.Chrom[0].Loci[h]->NoAllele;
        r.PatHap[0][h] = static_cast<T>(1 + static_cast<int>(MyRnd.genrand_real2() * a));
        r.MatHap[0][h] = static_cast<T>(1 + static_cast<int>(MyRnd.genrand_real2() * a));
      }
      if (monomorphicQTL >= 0) r.PatHap[0][s.QTLIdx[monomorphicQTL]] =
          r.MatHap[0][s.QTLIdx[monomorphicQTL]] = 1;
      r.Polygene = 5 + 2 * MyRnd.NormalRnd();
      r.Res = MyRnd.NormalRnd();
      r.HasRec = i % 2 == 0;
    }
  }
  ~BasePop() {
    for (SRec<T>& r : recs) FreeAtReplicateEnd(&r);
  }
  std::vector<SRec<T>> recs;
  std::vector<unsigned short> counts;
  int nMales;
};

// Genotypic value of animal r at QTL q, computed here from the codes: the X counts once in males.
template <class T>
double Genotypic(const SimClass<T>& s, const SRec<T>& r, int q, bool onX) {
  const int h = s.QTLIdx[q];
  const double* e = s.Chrom[0].Loci[h]->Effect;
  return e[r.MatHap[0][h] - 1] + (onX && r.Sex == 1 ? 0.0 : e[r.PatHap[0][h] - 1]);
}

double SampleVar(const std::vector<double>& v) {
  double s = 0, ss = 0;
  for (double x : v) {
    s += x;
    ss += x * x;
  }
  return (ss - s * s / v.size()) / (v.size() - 1);
}

struct ScaleCase {
  const char* mode;
  bool withX;
};
const ScaleCase kScaleCases[] = {
    {"rndg", false}, {"rndg", true}, {"rndn", false}, {"rndn", true},
    {"rnd", true},   {"pd", false},  {"pd", true},
};

class QTLScaleTest : public testing::TestWithParam<ScaleCase> {};

// The base population's QTL variance equals the requested one: for all QTL together, or, with
// pd shares summing to one on each of the k chromosomes with QTL, each QTL's variance is its
// share of the QTL variance over k and the variances add up to the requested one.
TEST_P(QTLScaleTest, BasePopulationReachesTheRequestedVariance) {
  const ScaleCase& c = GetParam();
  std::vector<ChromSpec> chroms = {{100, QTL(4, 3)}, {80, QTL(3, 2)}};
  if (c.withX) chroms.push_back({60, QTL(2, 3), true});
  Genome<unsigned short> g(chroms);
  SimClass<unsigned short>& s = *g.sim;
  auto catalogue = std::make_unique<CErrMsg>();
  s.ErrMsg = catalogue.get();
  s.VarQTL = 7;
  s.VarPoly = 3;
  const std::vector<std::vector<double>> shares = {{0.4, 0.3, 0.2, 0.1}, {0.5, 0.25, 0.25},
                                                   {0.6, 0.4}};
  std::vector<bool> onX;
  std::vector<double> share;
  for (int k = 0; k < s.NoChr; ++k) {
    SChrom<unsigned short>& chr = s.Chrom[k];
    std::strcpy(chr.QaeMode, c.mode);
    chr.QaeShape = 0.4;
    for (int q = 0; q < chr.NoQTL; ++q) {
      SLocus<unsigned short>* l = s.Chrom[0].Loci[chr.QTLIdx[q]];
      l->VarQTL = shares[k][q] * s.VarQTL;
      onX.push_back(chr.XChr);
      share.push_back(shares[k][q]);
    }
  }
  MyRnd.init_genrand(31);
  BasePop<unsigned short> base(g, 1000);
  testing::internal::CaptureStdout();
  s.AllocQAEffectMem();
  testing::internal::GetCapturedStdout();
  s.SampleQAEffect();
  double scale = 0;
  s.ScaleQAEffect(base.recs.data(), 1000, scale);
  EXPECT_GT(scale, 0);

  std::vector<double> total(1000, 0.0);
  double sumOfVariances = 0;
  for (int q = 0; q < s.NoQTL; ++q) {
    std::vector<double> gq(1000);
    double copies = 0, sum = 0;
    for (int i = 0; i < 1000; ++i) {
      gq[i] = Genotypic(s, base.recs[i], q, onX[q]);
      total[i] += gq[i];
      sum += gq[i];
      copies += onX[q] && base.recs[i].Sex == 1 ? 1 : 2;
    }
    EXPECT_NEAR(sum / copies, 0.0, 1e-9) << "QTL " << q << " is centred per allele copy";
    const double v = SampleVar(gq);
    sumOfVariances += v;
    if (std::strcmp(c.mode, "pd") == 0) {
      EXPECT_NEAR(v, share[q] * 7 / s.NoChr, 1e-9) << q;
    }
  }
  if (std::strcmp(c.mode, "pd") == 0) {
    EXPECT_NEAR(sumOfVariances, 7, 1e-9);
  } else {
    EXPECT_NEAR(SampleVar(total), 7, 1e-9);
  }

  std::vector<double> poly;
  for (const auto& r : base.recs) poly.push_back(r.Polygene);
  double mean = 0;
  for (double p : poly) mean += p / poly.size();
  EXPECT_NEAR(mean, 0, 1e-9);
  EXPECT_NEAR(SampleVar(poly), 3, 1e-9);

  // The pool's genetic values are the sums of the animals' effects; phenotypes need a record.
  CThread_WQ wq(0, 1000, 3, 256, 8, 3);
  wq.StartWorkers([&] { s.Compute_QTL_Var_Thread(&wq, base.recs.data(), base.nMales); });
  wq.RunWorkerPass(true);
  wq.Terminate();
  for (int i = 0; i < 1000; ++i) {
    const SRec<unsigned short>& r = base.recs[i];
    ASSERT_NEAR(r.QTL, total[i], 1e-9) << i;
    ASSERT_EQ(r.Phen, r.HasRec ? r.Res + r.Polygene + r.QTL : 0.0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, QTLScaleTest, testing::ValuesIn(kScaleCases),
                         [](const testing::TestParamInfo<ScaleCase>& i) {
                           return std::string(i.param.mode) + (i.param.withX ? "_X" : "");
                         });

TEST(QTLScale, UnreachableVariancesStopTheRun) {
  for (const char* mode : {"pd", "rndn"}) {
    SCOPED_TRACE(mode);
    Genome<unsigned char> g({{100, QTL(2, 2)}});
    SimClass<unsigned char>& s = *g.sim;
    auto catalogue = std::make_unique<CErrMsg>();
    s.ErrMsg = catalogue.get();
    s.VarQTL = 2;
    std::strcpy(s.Chrom[0].QaeMode, mode);
    for (int q = 0; q < 2; ++q) s.Chrom[0].Loci[s.QTLIdx[q]]->VarQTL = 1;
    MyRnd.init_genrand(3);
    BasePop<unsigned char> base(g, 50, 0);
    if (std::strcmp(mode, "rndn") == 0)
      for (auto& r : base.recs) r.PatHap[0][s.QTLIdx[1]] = r.MatHap[0][s.QTLIdx[1]] = 2;
    testing::internal::CaptureStdout();
    s.AllocQAEffectMem();
    testing::internal::GetCapturedStdout();
    s.SampleQAEffect();
    double scale;
    if (std::strcmp(mode, "pd") == 0) {
      EXPECT_DEATH(s.ScaleQAEffect(base.recs.data(), 50, scale),
                   "at least one of QTL cannot be generated(.|\n)*Error\\(s\\) detected");
    } else {
      EXPECT_DEATH(s.ScaleQAEffect(base.recs.data(), 50, scale),
                   "Variance due to QTL cannot be generated(.|\n)*Error\\(s\\) detected");
    }
  }
}

TEST(QTLScale, NoVarianceRequestedAndNoneThereLeavesFactorOne) {
  Genome<unsigned char> g({{100, {{'M', 5}}}});
  SimClass<unsigned char>& s = *g.sim;
  s.VarQTL = 0;
  s.VarPoly = 1;
  MyRnd.init_genrand(4);
  BasePop<unsigned char> base(g, 20);
  double scale = 0;
  testing::internal::CaptureStdout();
  s.ScaleQAEffect(base.recs.data(), 20, scale);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(scale, 1.0);
}

TEST(QTLEffects, SegregationCountsAlleleStatisticsAndEffectArrays) {
  Genome<unsigned char> g({{100, {{'M', 1, 1}, {'Q', 2, 1}, {'M', 3, 5}, {'Q', 4, 3}}},
                           {50, {{'M', 1, 2}, {'Q', 2, 4}}}});
  SimClass<unsigned char>& s = *g.sim;
  s.VarQTL = 1;
  testing::internal::CaptureStdout();
  s.AllocQAEffectMem();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "   No. segregating markers  : 2       out of 3\n"
            "   No. segregating QTL      : 2       out of 3\n");
  EXPECT_EQ(s.Chrom[0].NoMrkNonSeg, 1);
  EXPECT_EQ(s.Chrom[0].NoQTLNonSeg, 1);
  EXPECT_EQ(s.Chrom[1].NoMrkNonSeg + s.Chrom[1].NoQTLNonSeg, 0);
  EXPECT_EQ(s.RepSumLHG[0].Sum, 2);
  EXPECT_EQ(s.RepSumLHG[1].SumSq, 4);
  MyRnd.init_genrand(6);
  s.SampleQAEffect();
  EXPECT_DOUBLE_EQ(s.AvgAlleleQTL, 8.0 / 3);
  EXPECT_EQ(s.MaxAlleleQTL, 4);
  EXPECT_EQ(s.MinAlleleQTL, 1);
  EXPECT_DOUBLE_EQ(s.AvgAlleleMrk, 8.0 / 3);
  EXPECT_EQ(s.MaxAllele, 5);
  EXPECT_EQ(s.MinAllele, 1);
  EXPECT_EQ(s.Chrom[0].Loci[1]->Effect[0], 0.0) << "a single-allele QTL has effect 0";
}

// Normal effects take two uniforms per allele and no sign; uniform effects one value and a
// sign uniform. Alleles of single-allele QTL draw nothing.
TEST(QTLEffects, DrawCountsPerAllele) {
  for (const char* mode : {"rndn", "rnd"}) {
    SCOPED_TRACE(mode);
    Genome<unsigned char> g({{100, {{'Q', 1, 3}, {'Q', 2, 1}, {'Q', 3, 2}}}});
    SimClass<unsigned char>& s = *g.sim;
    s.VarQTL = 1;
    std::strcpy(s.Chrom[0].QaeMode, mode);
    testing::internal::CaptureStdout();
    s.AllocQAEffectMem();
    testing::internal::GetCapturedStdout();
    MyRnd.init_genrand(77);
    s.SampleQAEffect();
    CMyRnd twin;
    twin.init_genrand(77);
    for (int k = 0; k < 2 * 5; ++k) twin.genrand_real2();
    EXPECT_EQ(MyRnd.RandUInt32(), twin.RandUInt32());
  }
}

}  // namespace
