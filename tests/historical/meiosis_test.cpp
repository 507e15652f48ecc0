// Random mating of the historical generations: parents, gametes, the X, crossover counts,
// homozygosity, drift against theory, streamed or plain copies, thread-count independence and
// memory.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hist_world.h"
#include "support/run_binary.h"
#include "system/work_queue.h"

namespace {

std::vector<double> Grid(int n, double len) {
  std::vector<double> p(n);
  for (int i = 0; i < n; ++i) p[i] = (i + 0.5) * len / n;
  return p;
}

// Generation 0 of the parents coded by role: every sire carries 1 (paternal) and 2 (maternal)
// at every locus, every dam 3 and 4.
template <class T>
void CodeParents(HistWorld<T>& w) {
  const SHistPop<T>& hp = w.sim->HistPop;
  for (int i = 0; i < hp.Size[0]; ++i) {
    bool male = i < hp.NMaleFirst;
    for (int k = 0; k < w.sim->NoLoci; ++k) {
      w.bufA[i].PatHap[0][k] = male ? 1 : 3;
      w.bufA[i].MatHap[0][k] = male ? 2 : 4;
    }
  }
}

TEST(HistMeiosis, SireGivesHisMaternalXWholeAndMalesCarryTheDamsXTwice) {
  // Chromosome 1: an autosome without crossovers (map scale 0); chromosome 2: a long X.
  HistWorld<unsigned char> w({ChromSpec{100, Grid(20, 100), {}},
                              ChromSpec{400, Grid(30, 400), {}, true}},
                             3);
  w.sim->Chrom[0].MaleMapScale = w.sim->Chrom[0].FemaleMapScale = 0.0;
  MyRnd.init_genrand(7);
  w.SetSchedule({0, 1}, {10, 40}, 1, 15);  // one sire for all 40 offspring
  CodeParents(w);
  SRec<unsigned char>* kids = w.RunGenerations();
  ASSERT_EQ(kids, w.bufB.data());
  EXPECT_EQ(w.sim->NoPatCrossover, 0u);  // the X is passed whole, the autosome has no map
  EXPECT_GT(w.sim->NoMatCrossover, 40u);  // 4 Morgan of X per dam gamete
  int recombinedX = 0;
  for (int o = 0; o < 40; ++o) {
    SCOPED_TRACE(testing::Message() << "offspring " << o);
    const SRec<unsigned char>& k = kids[o];
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(k.PatHap[0][i] == 1 || k.PatHap[0][i] == 2);  // the only sire
      ASSERT_TRUE(k.MatHap[0][i] == 3 || k.MatHap[0][i] == 4);
      ASSERT_EQ(k.PatHap[0][i], k.PatHap[0][0]);  // no crossover on a map of length 0
    }
    bool mixed = false;
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(k.MatHap[1][i] == 3 || k.MatHap[1][i] == 4);
      mixed = mixed || k.MatHap[1][i] != k.MatHap[1][0];
      if (o < 15)
        ASSERT_EQ(k.PatHap[1][i], k.MatHap[1][i]);
      else
        ASSERT_EQ(k.PatHap[1][i], 2);  // the sire's maternal X
    }
    recombinedX += mixed;
  }
  EXPECT_GT(recombinedX, 10);
}

TEST(HistHomozygosity, MalesXCountsInTheDenominatorOnly) {
  // Chromosome 1: X with 2 markers; chromosome 2: 2 markers and a QTL.
  HistWorld<unsigned char> w(
      {ChromSpec{50, {10, 20}, {0, 0}, true}, ChromSpec{50, {5, 10, 15}, {0, 1, 0}}}, 2);
  w.SetSchedule({0}, {2}, 1, 1);
  // place: 0,1 X markers; 2 marker; 3 QTL; 4 marker
  const unsigned char pat[2][5] = {{1, 1, 1, 2, 1}, {1, 2, 1, 1, 2}};
  const unsigned char mat[2][5] = {{1, 1, 1, 2, 1}, {1, 2, 1, 2, 1}};
  for (int a = 0; a < 2; ++a)
    for (int k = 0; k < 5; ++k) {
      w.bufA[a].PatHap[0][k] = pat[a][k];
      w.bufA[a].MatHap[0][k] = mat[a][k];
    }
  w.sim->HPHomozygosity(w.bufA.data(), 2, 1, w.types.data());
  // male: 2 of 4 markers (his X left out), 1 of 1 QTL; female: 3 of 4 markers, 0 of 1 QTL
  EXPECT_DOUBLE_EQ(w.sim->HomoMrk, (0.5 + 0.75) / 2);
  EXPECT_DOUBLE_EQ(w.sim->HomoQTL, 0.5);

  HistWorld<unsigned char> noQTL({ChromSpec{50, {10, 20}, {}}}, 2);
  noQTL.SetSchedule({0}, {2}, 1, 1);
  for (auto& r : noQTL.bufA) r.PatHap[0][0] = r.MatHap[0][0] = r.PatHap[0][1] = r.MatHap[0][1] = 1;
  noQTL.sim->HPHomozygosity(noQTL.bufA.data(), 2, 1, noQTL.types.data());
  EXPECT_DOUBLE_EQ(noQTL.sim->HomoMrk, 1.0);
  EXPECT_DOUBLE_EQ(noQTL.sim->HomoQTL, 0.0);
}

// Each base animal's marker share from the pool equals MrkHomozy's, on random genomes with an X
// among the autosomes, males and females, and thread counts 1 and 3.
TEST(HistHomozygosity, PerAnimalMarkerShareMatchesMrkHomozy) {
  std::mt19937 gen(17);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    std::vector<ChromSpec> chroms(1 + gen() % 4);
    for (auto& c : chroms) {
      c.len = 100;
      c.pos = Grid(1 + gen() % 50, 100);
      for (std::size_t k = 0; k < c.pos.size(); ++k) c.type.push_back(gen() % 3 == 0);
      c.x = gen() % 3 == 0;
    }
    HistWorld<unsigned short> w(chroms, 1 + trial % 2 * 2);
    const int n = 1 + gen() % 40;
    w.SetSchedule({0}, {n}, 1, 1);
    std::vector<double> want(n);
    for (int a = 0; a < n; ++a) {
      SRec<unsigned short>& r = w.bufA[a];
      r.Sex = gen() % 2;
      for (int k = 0; k < w.sim->NoLoci; ++k) {
        r.PatHap[0][k] = static_cast<unsigned short>(1 + gen() % 2);
        r.MatHap[0][k] = static_cast<unsigned short>(1 + gen() % 2);
      }
      w.sim->MrkHomozy(&r);
      want[a] = r.Homo;
      r.Homo = -1;
    }
    w.sim->HPMrkHomozy(w.bufA.data(), n, w.types.data());
    for (int a = 0; a < n; ++a) EXPECT_EQ(w.bufA[a].Homo, want[a]) << "animal " << a;
  }
}

// Expected inbreeding by generation for random sires among m and dams among f of the previous
// generation, drawn with replacement for every offspring, from unrelated non-inbred founders:
// F(t+1) is the coancestry of a sire and a dam of generation t.
std::vector<double> ExpectedF(const std::vector<int>& males, const std::vector<int>& females) {
  std::vector<double> F(males.size(), 0.0);
  double theta = 0.0;  // coancestry of two distinct animals of the current generation
  for (std::size_t t = 0; t + 1 < males.size(); ++t) {
    double self = (1 + F[t]) / 2;
    double m = males[t], f = females[t];
    double sires = self / m + (1 - 1 / m) * theta;
    double dams = self / f + (1 - 1 / f) * theta;
    F[t + 1] = theta;
    theta = (sires + 2 * theta + dams) / 4;
  }
  return F;
}

TEST(HistDrift, HomozygosityOfUnlinkedLociRisesAsTheRealisedSizesSay) {
  // 400 unlinked bi-allelic markers at frequency 0.5, no mutation: the expected homozygosity of
  // generation t is 0.5 + 0.5 F(t). Sizes fall from 60 to 40 with 10% males (Ne about 13).
  const int lastGen = 25, runs = 12;
  std::vector<ChromSpec> chroms(400, ChromSpec{100, {50}, {}});
  double sum = 0.0;
  std::vector<int> schedule;
  for (int run = 0; run < runs; ++run) {
    MyRnd.init_genrand(1000 + run);
    HistWorld<unsigned char> w(chroms, 4);
    w.SetSchedule({0, lastGen}, {60, 40}, 6, 4);
    w.SampleFirstGeneration();
    w.RunGenerations();
    sum += w.sim->HomoMrk;
    schedule = w.schedule;
  }
  std::vector<int> males, females;
  for (int g = 0; g <= lastGen; ++g) {
    int m = g == 0 ? 6 : g == lastGen ? 4 : static_cast<int>(schedule[g] * 0.1);
    males.push_back(m);
    females.push_back(schedule[g] - m);
  }
  double want = 0.5 + 0.5 * ExpectedF(males, females)[lastGen];
  // Sires drawn among all animals would give about 0.69, one male fewer about 0.80.
  EXPECT_NEAR(sum / runs, want, 0.025) << "expected " << want;
}

struct Outcome {
  std::vector<std::vector<unsigned>> genomes;
  unsigned long long pat, mat, mrkMut, qtlMut;
  double homoMrk, homoQTL;
  bool operator==(const Outcome& o) const {
    return genomes == o.genomes && pat == o.pat && mat == o.mat && mrkMut == o.mrkMut &&
           qtlMut == o.qtlMut && homoMrk == o.homoMrk && homoQTL == o.homoQTL;
  }
};

template <class T>
Outcome RunSmallHistory(int threads) {
  std::vector<int> types(120);
  for (int i = 0; i < 120; ++i) types[i] = i % 7 == 3;
  HistWorld<T> w({ChromSpec{120, Grid(120, 120), types}, ChromSpec{80, Grid(60, 80), {}, true},
                  ChromSpec{150, Grid(90, 150), {}}},
                 threads);
  w.sim->Mut.MrkMutRate = 2e-3;
  w.sim->Mut.QTLMutRate = 1e-3;
  w.sim->Interference = 5;
  MyRnd.init_genrand(424242);
  w.SetSchedule({0, 4, 9}, {41, 70, 30}, 13, 9);
  w.SampleFirstGeneration();
  SRec<T>* last = w.RunGenerations();
  Outcome out{{}, w.sim->NoPatCrossover, w.sim->NoMatCrossover, w.sim->Mut.NoMrkMut,
              w.sim->Mut.NoQTLMut, w.sim->HomoMrk, w.sim->HomoQTL};
  for (int i = 0; i < 30; ++i) {
    std::vector<T> g = Genome(last[i], w.sim->NoLoci);
    out.genomes.emplace_back(g.begin(), g.end());
  }
  return out;
}

TEST(HistDeterminism, SameSeedGivesTheSameHistoryForAnyThreadCountAndWidth) {
  Outcome one = RunSmallHistory<unsigned char>(1);
  EXPECT_GT(one.pat, 0u);
  EXPECT_GT(one.mrkMut, 0u);
  for (int threads : {2, 7}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    EXPECT_TRUE(RunSmallHistory<unsigned char>(threads) == one);
  }
  EXPECT_TRUE(RunSmallHistory<unsigned short>(7) == one) << "16-bit codes";
}

// One generation made by the meiosis workers with the offspring's codes streamed or copied by
// memcpy, from parents with random codes; returns the offspring's genomes.
template <class T>
std::vector<std::vector<unsigned>> OneGeneration(bool stream) {
  // Chromosome slices of odd lengths start at every alignment; the X and the long chromosome
  // have runs long enough to be streamed, and many crossovers make short ones too.
  HistWorld<T> w({ChromSpec{100, Grid(37, 100), {}}, ChromSpec{150, Grid(901, 150), {}, true},
                  ChromSpec{300, Grid(2503, 300), {}}},
                 3);
  SimClass<T>& s = *w.sim;
  s.MeanCrossover = 3;
  w.SetSchedule({0, 1}, {50, 50}, 20, 25);
  std::mt19937 gen(31);
  for (int i = 0; i < 50; ++i)
    for (int k = 0; k < s.NoLoci; ++k) {
      w.bufA[i].PatHap[0][k] = static_cast<T>(1 + gen() % 250);
      w.bufA[i].MatHap[0][k] = static_cast<T>(1 + gen() % 250);
    }
  for (int k = 0; k < s.NoLoci; ++k) s.HPLocusPos.push_back(s.Chrom[0].Loci[k]->Pos);
  SHPInfo<T> info{w.bufB.data(), w.bufA.data(), 25, 20, 30, stream};
  MyRnd.init_genrand(99);
  CThread_WQ wq(0, 50, 3, 8, 8, 3);
  wq.DrawSeeds(MyRnd);
  wq.StartWorkers([&] { s.MeiosisBase_Thread(&wq, &info, &s.NoPatCrossover, &s.NoMatCrossover); });
  wq.RunWorkerPass(true);
  wq.Terminate();
  EXPECT_GT(s.NoMatCrossover, 100u);
  std::vector<std::vector<unsigned>> genomes;
  for (int i = 0; i < 50; ++i) {
    std::vector<T> g = Genome(w.bufB[i], s.NoLoci);
    genomes.emplace_back(g.begin(), g.end());
  }
  return genomes;
}

TEST(HistMeiosis, StreamedAndPlainCopiesMakeTheSameOffspringInBothWidths) {
  const auto want = OneGeneration<unsigned char>(false);
  EXPECT_EQ(OneGeneration<unsigned char>(true), want);
  EXPECT_EQ(OneGeneration<unsigned short>(false), want);
  EXPECT_EQ(OneGeneration<unsigned short>(true), want);
}

long StatusKB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

TEST(HistMemory, PeakIsTheTwoGenerationBuffersOnly) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the peak says nothing";
#endif
  // 300 animals x 40,000 loci x 2 haplotypes x 2 buffers of 1 byte: 48 MB however many
  // generations run.
  orvak_test::RunResult r = orvak_test::RunInChild([] {
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";  // restart the peak at the present size
      reset.flush();
      if (!reset) return 2;  // the peak cannot be restarted here
    }
    long before = StatusKB("VmRSS:");
    {
      MyRnd.init_genrand(5);
      HistWorld<unsigned char> w({ChromSpec{100, Grid(20000, 100), {}},
                                  ChromSpec{100, Grid(20000, 100), {}}},
                                 4);
      w.SetSchedule({0, 30}, {300, 300}, 150, 150);
      w.SampleFirstGeneration();
      w.RunGenerations();
    }
    long grown = StatusKB("VmHWM:") - before;
    printf("%ld\n", grown);
    const long buffers = 4L * 300 * 40000 / 1024;
    return grown < buffers + buffers / 4 + 8 * 1024 ? 0 : 1;
  });
  if (r.Status == 2) GTEST_SKIP() << "the kernel does not let the peak size be restarted";
  EXPECT_EQ(r.Status, 0) << "peak grew by " << r.Out << " kB";
}

}  // namespace
