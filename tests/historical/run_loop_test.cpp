// The replicate loop's own pieces: "nrep.txt", the replicate count, time lines, the summary,
// the QTL-effect and pedigree files, and closing a replicate's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/run_loop_util.h"
#include "foundation/globals.h"
#include "foundation/my_time.h"
#include "historical/hist_world.h"
#include "support/run_binary.h"

namespace {

using orvak_test::ReadFile;
using orvak_test::TempDir;
using orvak_test::WriteFile;

struct NRepCase {
  const char* name;
  const char* content;  // null: no file
  int nrep, want;
  const char* warning;  // expected standard error, "" for none
};

const char kNotOneNumber[] = "W - nrep.txt should hold one whole number; it is ignored.\n";

const NRepCase kNRepCases[] = {
    {"no file", nullptr, 4, 4, ""},
    {"lengthen", "6\n", 4, 6,
     "W - The number of replicates is adjusted to 6 from 4 by the user.\n"},
    {"shorten", "2", 10, 2, "W - The number of replicates is adjusted to 2 from 10 by the user.\n"},
    {"unchanged", "4\n", 4, 4, ""},
    {"zero", "0\n", 4, 4, "W - The specified value in nrep.txt should be between 1 and 20,000.\n"},
    {"too many", "30000", 4, 4,
     "W - The specified value in nrep.txt should be between 1 and 20,000.\n"},
    {"largest", "20000", 4, 20000,
     "W - The number of replicates is adjusted to 20000 from 4 by the user.\n"},
    {"beyond any integer", "99999999999999999999999", 4, 4,
     "W - The specified value in nrep.txt should be between 1 and 20,000.\n"},
    {"negative", "-3", 4, 4,
     "W - The specified value in nrep.txt should be between 1 and 20,000.\n"},
    {"white space around the number", " \t6 \r\n\n", 4, 6,
     "W - The number of replicates is adjusted to 6 from 4 by the user.\n"},
    {"a plus sign", "+6\n", 4, 6,
     "W - The number of replicates is adjusted to 6 from 4 by the user.\n"},
    {"empty", "", 4, 4, ""},
    {"blank", " \n\n", 4, 4, ""},
    // anything but one whole number is ignored with a word, never read in part
    {"not a number", "many\n", 4, 4, kNotOneNumber},
    {"exponent", "1e3\n", 5, 5, kNotOneNumber},
    {"trailing text", "3abc\n", 5, 5, kNotOneNumber},
    {"decimal", "2.9\n", 5, 5, kNotOneNumber},
    {"two numbers", "3\n4\n", 5, 5, kNotOneNumber},
    {"a sign alone", "-\n", 5, 5, kNotOneNumber},
};

TEST(NRepFile, ReadsTheWantedNumberOfReplicates) {
  const char* tag = WarnTag;
  WarnTag = "W";
  for (const auto& c : kNRepCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.content) WriteFile(dir / "nrep.txt", c.content);
    int warnings = NoWarn;
    testing::internal::CaptureStderr();
    int got = ReadWantedReplicates((dir.Path() + "/").c_str(), c.nrep);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(NoWarn - warnings, *c.warning ? 1 : 0);
  }
  WarnTag = tag;
}

struct LoopCase {
  const char* name;
  int nrep;
  int writeAfter;       // replicate after which nrep.txt gets `written`
  const char* written;
  std::vector<int> wantRun;
  int wantNRep;
};

const LoopCase kLoopCases[] = {
    {"no file", 3, 0, "", {1, 2, 3}, 3},
    {"lengthened", 2, 1, "4", {1, 2, 3, 4}, 4},
    {"shortened to 5 during 3 of 10", 10, 3, "5", {1, 2, 3, 4, 5}, 5},
    // Below the replicates already run: the run ends, and the count is what ran, not 2.
    {"shortened to 2 during 3 of 10", 10, 3, "2", {1, 2, 3}, 3},
    {"out of range", 3, 1, "0", {1, 2, 3}, 3},
    {"one raised to two", 1, 1, "2", {1, 2}, 2},
    {"none", 0, 0, "", {}, 0},
};

TEST(ReplicateLoop, FollowsNRepFileAndCountsTheReplicatesThatRan) {
  for (const auto& c : kLoopCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string folder = dir.Path() + "/";
    std::vector<int> ran;
    int nrep = c.nrep;
    testing::internal::CaptureStderr();
    RunReplicateLoop(
        nrep,
        [&](int rep) {
          ran.push_back(rep);
          if (rep == c.writeAfter) WriteFile(dir / "nrep.txt", c.written);
        },
        [&](int n) { return ReadWantedReplicates(folder.c_str(), n); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, c.wantRun);
    EXPECT_EQ(nrep, c.wantNRep);
  }
}

TEST(ReplicateLoop, TimeLinesEndInColumnSixty) {
  char text[64];
  FormatElapsed(3723, text, sizeof text);
  EXPECT_EQ(TimeLine('-', text), std::string(51, '-') + " 01:02:03\n");
  FormatElapsed(0, text, sizeof text);
  EXPECT_EQ(TimeLine('~', text), std::string(51, '~') + " 00:00:00\n");
  FormatElapsed(100 * 3600, text, sizeof text);
  EXPECT_EQ(TimeLine('-', text), std::string(50, '-') + " 100:00:00\n");
}

struct SummaryCase {
  const char* name;
  bool skip, joint;
  int noPop;
  double missMrk, missShapeMrk, missQTL, errMrk, errQTL, errShapeQTL;
  const char* wantMiddle;  // lines between "No. populations" and "h2"
  const char* wantRates;   // lines between "No. markers in total" and "Marker mutation rate"
};

const SummaryCase kSummaryCases[] = {
    {"plain", false, false, 1, 0, 0, 0, 0, 0, 0, "", ""},
    {"skipped", true, true, 2, 0, 0, 0, 0, 0, 0,
     "Inbreeding                       : skipped\n", ""},
    {"joint over two", false, true, 2, 0, 0, 0, 0, 0, 0,
     "Inbreeding                       : across all populations\n", ""},
    {"joint with one", false, true, 1, 0, 0, 0, 0, 0, 0, "", ""},
    {"missing markers only", false, false, 1, 0.05, 2, 0, 0, 0, 0, "",
     "Rate of missing marker genotypes : 0.05 /rndg 2\n"
     "Rate of missing QTL genotypes    : 0\n"},
    {"QTL errors only", false, false, 1, 0, 0, 0, 0, 0.01, 0.5, "",
     "Rate of marker genotyping errors : 0\n"
     "Rate of QTL genotyping errors    : 0.01 /rndg 0.5\n"},
};

TEST(RunSummary, PrintsTheOptionalLinesOnlyWhenTheyApply) {
  for (const auto& c : kSummaryCases) {
    SCOPED_TRACE(c.name);
    HistWorld<unsigned char> w({ChromSpec{100, {10, 20, 30}, {0, 1, 0}}}, 3);
    SimClass<unsigned char>& s = *w.sim;
    s.NThread = 7;
    s.NRep = 1234;
    s.NoPop = c.noPop;
    s.SkipInbreeding = c.skip;
    s.JointPop = c.joint;
    s.H2 = 0.3, s.VarPoly = 0.2, s.VarQTL = 0.1, s.VarRes = 0.7, s.PhVar = 1;
    s.MissRateMrk = c.missMrk, s.MissShapeMrk = c.missShapeMrk, s.MissRateQTL = c.missQTL;
    s.ErrRateMrk = c.errMrk, s.ErrRateQTL = c.errQTL, s.ErrShapeQTL = c.errShapeQTL;
    s.Mut.MrkMutRate = 2.5e-5, s.Mut.QTLMutRate = 0, s.Interference = 10;
    testing::internal::CaptureStdout();
    s.PrintRunSummary();
    std::string want = std::string("\n") +
                       "Max. no. threads                 : 7\n"
                       "No. replicates                   : 1,234\n"
                       "No. populations                  : " +
                       std::to_string(c.noPop) + "\n" + c.wantMiddle +
                       "h2                               : 0.3\n"
                       "Polygenic variance               : 0.2\n"
                       "QTL variance                     : 0.1\n"
                       "Residual variance                : 0.7\n"
                       "Phenotypic variance              : 1\n"
                       "No. chromosomes                  : 1\n"
                       "No. QTL in total                 : 1\n"
                       "No. markers in total             : 2\n" +
                       c.wantRates +
                       "Marker mutation rate             : 2.5e-05\n"
                       "QTL mutation rate                : 0\n"
                       "Crossover interference           : 10\n"
                       "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
  }
}

TEST(QTLEffectFile, NumbersQTLAcrossChromosomesWithLabelsAndEffects) {
  // Chromosome 2 has no QTL and adds no line.
  HistWorld<unsigned char> w({ChromSpec{100, {10, 20, 30}, {1, 0, 1}}, ChromSpec{50, {5}, {0}},
                              ChromSpec{80, {1, 2}, {0, 1}}},
                             1);
  SimClass<unsigned char>& s = *w.sim;
  std::vector<double> effects[3] = {{0.5, -0.25}, {1.0, 0.0, -12.125}, {0.000001, 3}};
  SLocus<unsigned char>* q[3] = {s.Chrom[0].Loci[0], s.Chrom[0].Loci[2], s.Chrom[2].Loci[1]};
  unsigned short labels2[4] = {3, 4, 7, 9};
  delete[] q[1]->Labels;
  q[1]->Labels = new unsigned short[4];
  std::copy(labels2, labels2 + 4, q[1]->Labels);
  q[1]->NoAllele = 3;
  for (int k = 0; k < 3; ++k) q[k]->Effect = effects[k].data();
  TempDir dir;
  s.FpEffectQTL = fopen((dir / "eff.txt").c_str(), "w");
  s.SaveQTLEffects();
  fclose(s.FpEffectQTL);
  EXPECT_EQ(ReadFile(dir / "eff.txt"),
            "ID      Chr   Allele:Effect ...\n"
            "Q1        1     1: 0.500000   2:-0.250000\n"
            "Q2        1     4: 1.000000   7: 0.000000   9:-12.125000\n"
            "Q3        3     1: 0.000001   2: 3.000000\n");
}

TEST(PedigreeFile, ListsIdentifiersInOrderWithParentsAndSex) {
  HistWorld<unsigned char> w({ChromSpec{100, {10}, {}}}, 1);
  SimClass<unsigned char>& s = *w.sim;
  SRec<unsigned char> male{}, female{};
  male.Sex = 1;
  auto* unknown = &s.Inbred.UnknownPed;
  unknown->Seq = 0;
  // Identifier 3 has no copy and is skipped.
  auto* e1 = new SPedRec<unsigned char>{1, unknown, unknown, &male, 0};
  auto* e2 = new SPedRec<unsigned char>{2, unknown, unknown, &female, 0};
  auto* e4 = new SPedRec<unsigned char>{4, e1, e2, &female, 0};
  s.Inbred.MaxNoPed = 4;
  s.Inbred.PedCopy = new SPedRec<unsigned char>*[4]{e1, e2, nullptr, e4};
  s.Inbred.PedIdx = new SPedRec<unsigned char>*[5]();
  TempDir dir;
  s.FpPedigree = fopen((dir / "ped.txt").c_str(), "w");
  s.SavePedigree();
  EXPECT_EQ(s.FpPedigree, nullptr);
  EXPECT_EQ(s.Inbred.PedCopy, nullptr);
  EXPECT_EQ(s.Inbred.PedIdx, nullptr);
  EXPECT_EQ(ReadFile(dir / "ped.txt"),
            "Progeny\tSire\tDam\tSex\n"
            "1\t0\t0\tM\n"
            "2\t0\t0\tF\n"
            "4\t1\t2\tF\n");
}

TEST(ReplicateFiles, EveryOpenRunWideFileIsClosedWhateverTheLocusCounts) {
  // After segregating-locus selection a genome may have no marker or no QTL left, yet the files
  // opened for them at the start of the replicate must still be closed (and flushed).
  HistWorld<unsigned char> w({ChromSpec{100, {10}, {}}}, 1);
  SimClass<unsigned char>& s = *w.sim;
  s.NoMrk = s.NoQTL = s.NoLoci = 0;
  s.LinkageMap = s.AlleleEffect = s.HPStat = s.MonitorHPHomo = true;
  TempDir dir;
  FILE** files[] = {&s.FpHPStat, &s.FpHPHomoMrk, &s.FpHPHomoQTL, &s.FpLmMrk,
                    &s.FpLmQTL,  &s.FpLmMrkQTL,  &s.FpEffectQTL};
  int k = 0;
  for (FILE** f : files) {
    *f = fopen((dir / ("f" + std::to_string(k++))).c_str(), "w");
    fputs("kept", *f);
  }
  s.FpPedigree = nullptr;
  s.CloseRunWideFiles();
  for (k = 0; k < 7; ++k) {
    EXPECT_EQ(*files[k], nullptr);
    EXPECT_EQ(ReadFile(dir / ("f" + std::to_string(k))), "kept");
  }
  s.CloseRunWideFiles();  // nothing left to close
}

}  // namespace
