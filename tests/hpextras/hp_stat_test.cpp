// The historical statistics file and the homozygosity files.
#include <gtest/gtest.h>

#include <string>

#include "foundation/globals.h"
#include "hpx_world.h"

namespace {

// Chromosome 1: 3 markers and 1 QTL over 40 cM; chromosome 2: 2 markers over 10 cM with a
// female map twice as long.
template <class T>
std::unique_ptr<HpxWorld<T>> StatWorld() {
  ChrSpec b = EvenChr(10, 2, 0);
  b.femaleScale = 2.0;
  std::unique_ptr<HpxWorld<T>> w(new HpxWorld<T>({EvenChr(40, 3, 1), b}, 4, 1));
  SimClass<T>& s = *w->sim;
  s.HPStat = true;
  s.Chrom[0].NoMrkNonSeg = 1;
  s.AvgAllele = 2.2;
  s.MaxAllele = 3;
  s.MinAllele = 1;
  s.AvgAlleleMrk = 2.25;
  s.MaxAlleleMrk = 3;
  s.MinAlleleMrk = 1;
  s.AvgAlleleQTL = 2;
  s.MaxAlleleQTL = 2;
  s.MinAlleleQTL = 2;
  s.Mut.NoMrkMut = 1234;
  s.Mut.NoQTLMut = 5;
  s.NoPatCrossover = 98765;
  s.NoMatCrossover = 0;
  SHistPop<T>& hp = s.HistPop;
  hp.NoPoints = 2;
  hp.Gen[0] = 0;
  hp.Size[0] = 20;
  hp.Gen[1] = 3;
  hp.Size[1] = 10;
  hp.LastGen = 3;
  hp.NMaleFirst = 8;
  hp.NMaleLast = 4;
  return w;
}

template <class T>
std::string Stat(SimClass<T>& s) {
  return CaptureFile([&](FILE* fp) {
    s.FpHPStat = fp;
    s.SaveHPStat(SSumSS{0.25, 0.125}, SSumSS{-1.5, 2.0}, 1.75);
  });
}

const char kStatFile[] =
    "---------------- Statistics for the last historical generation -----------------\n"
    "Scaled QTL mean (var)       :    -1.50000 (2)\n"
    "QTL scale factor            :     1.75000\n"
    "Polygenic mean (var)        :     0.25000 (0.125)\n"
    "\n"
    "                                  Overall      Chr1      Chr2\n"
    "Chromosome length (male)    :      50.000    40.000    10.000\n"
    "Chromosome length (female)  :      60.000    40.000    20.000\n"
    "\n"
    "No. loci                    :           6         4         2\n"
    "No. markers                 :           5         3         2\n"
    "No. QTL                     :           1         1         0\n"
    "\n"
    "No. non-seg. loci           :           1         1         0\n"
    "No. non-seg. markers        :           1         1         0\n"
    "No. non-seg. QTL            :           0         0         0\n"
    "\n"
    "                                     male      female\n"
    "Density in total            :     0.12000     0.10000 per 1 cM\n"
    "Density for markers         :     0.10000     0.08333 per 1 cM\n"
    "Density for QTL             :     0.02000     0.01667 per 1 cM\n"
    "\n"
    "Average no. alleles         :     2.20000\n"
    "Maximum no. alleles         :           3\n"
    "Minimum no. alleles         :           1\n"
    "\n"
    "Average no. marker alleles  :     2.25000\n"
    "Maximum no. marker alleles  :           3\n"
    "Minimum no. marker alleles  :           1\n"
    "\n"
    "Average no. QTL alleles     :     2.00000\n"
    "Maximum no. QTL alleles     :           2\n"
    "Minimum no. QTL alleles     :           2\n"
    "\n"
    "------------------- Statistics for the historical population -------------------\n"
    "No. marker mutation events  :       1,234\n"
    "No. QTL mutation events     :           5\n"
    "No. paternal crossovers     :      98,765\n"
    "No. maternal crossovers     :           0\n"
    "\n"
    "Gen.       Size    No. males  No. females\n"
    "------------------------------------------\n"
    "*0           20            8           12\n"
    " 1           17            6           11\n"
    " 2           14            5            9\n"
    "*3           10            4            6\n";

TEST(HPStatFile, WritesTheLastGenerationTheTotalsAndTheGenerationTable) {
  auto w = StatWorld<unsigned char>();
  const int warnings = NoWarn;
  EXPECT_EQ(Stat(*w->sim), kStatFile);
  EXPECT_EQ(NoWarn, warnings);
  auto wide = StatWorld<unsigned short>();
  EXPECT_EQ(Stat(*wide->sim), kStatFile);
}

TEST(HPStatFile, WithoutTheRequestNothingIsWritten) {
  auto w = StatWorld<unsigned char>();
  w->sim->HPStat = false;
  w->sim->Mut.NoMrkMutLost = 3;
  const int warnings = NoWarn;
  EXPECT_EQ(Stat(*w->sim), "");
  EXPECT_EQ(NoWarn, warnings);
}

TEST(HPStatFile, SelectionAddsItsCountsBeforeTheDensities) {
  auto w = StatWorld<unsigned char>();
  SimClass<unsigned char>& s = *w->sim;
  s.SelectSegLoci = true;
  s.Chrom[0].NoMrk = 2;
  s.Chrom[1].NoMrk = 1;
  s.NoMrk = 3;
  s.NoLoci = 4;
  const std::string text = Stat(s);
  EXPECT_NE(text.find("No. non-seg. QTL            :           0         0         0\n\n"
                      "No. selected-seg. loci      :           4         3         1\n"
                      "No. selected-seg. markers   :           3         2         1\n"
                      "No. selected-seg. QTL       :           1         1         0\n\n"
                      "Selected-segregating:\n\n"
                      "                                     male      female\n"
                      "Density in total            :     0.08000     0.06667 per 1 cM\n"
                      "Density for markers         :     0.06000     0.05000 per 1 cM\n"),
            std::string::npos)
      << text;
}

TEST(HPStatFile, LostMutationEventsAddOneWarningPerKind) {
  auto w = StatWorld<unsigned char>();
  SimClass<unsigned char>& s = *w->sim;
  s.Mut.NoMrkMutLost = 7;
  s.Mut.NoQTLMutLost = 2;
  const int warnings = NoWarn;
  const std::string text = Stat(s);
  EXPECT_EQ(NoWarn, warnings + 2);
  const std::string limit = std::to_string(_MAXNOALLELE);
  EXPECT_NE(text.find("No. maternal crossovers     :           0\n\n"
                      "Warning - 7 marker mutation events were ignored. Mutation rate for markers "
                      "or number of generations is probably high!\n"
                      "  - Number of alleles per locus in a generation cannot be larger than " +
                      limit +
                      "\n  - Maximum number of alleles across generation cannot be larger than "
                      "65250\n"
                      "Warning - 2 QTL mutation events were ignored. Mutation rate for QTL or "
                      "number of generations is probably high!\n"
                      "  - Number of alleles per locus in a generation cannot be larger than " +
                      limit +
                      "\n  - Maximum number of alleles across generation cannot be larger than "
                      "65250\n\nGen.  "),
            std::string::npos)
      << text;
}

TEST(HPStatFile, GenerationTableFollowsTheSimulatedSchedule) {
  struct Case {
    const char* name;
    std::vector<int> gen, size;
    int nMaleFirst, nMaleLast;
    std::vector<std::string> rows;  // expected lines, in order, among the table's
  };
  const Case cases[] = {
      // A generation of the first size can get one male fewer: trunc(22 * (15 / 22)) = 14, as
      // the historical run makes it.
      {"first size again", {0, 2}, {22, 22}, 15, 10,
       {"*0           22           15            7\n",
        " 1           22           14            8\n",
        "*2           22           10           12\n"}},
      {"long segments", {0, 150000, 300000}, {100000, 2, 100000}, 50000, 50000,
       {" 2       99,999       49,999       50,000\n",
        "*150000        2            1            1\n",
        " 299999   99,999       49,999       50,000\n",
        "*300000  100,000       50,000       50,000\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = StatWorld<unsigned char>();
    SHistPop<unsigned char>& hp = w->sim->HistPop;
    hp.NoPoints = static_cast<int>(c.gen.size());
    for (std::size_t i = 0; i < c.gen.size(); ++i) {
      hp.Gen[i] = c.gen[i];
      hp.Size[i] = c.size[i];
    }
    hp.LastGen = c.gen.back();
    hp.NMaleFirst = c.nMaleFirst;
    hp.NMaleLast = c.nMaleLast;
    const std::string text = Stat(*w->sim);
    std::size_t at = text.find("------------------------------------------\n");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& row : c.rows) {
      const std::size_t next = text.find(row, at);
      ASSERT_NE(next, std::string::npos) << row;
      at = next + row.size();
    }
    EXPECT_EQ(text.size(), at) << "the last row ends the file";
  }
}

template <class T>
std::pair<std::string, std::string> Homo(SimClass<T>& s, const std::vector<int>& gens) {
  std::string qtl;
  std::string mrk = CaptureFile([&](FILE* fm) {
    qtl = CaptureFile([&](FILE* fq) {
      s.FpHPHomoMrk = fm;
      s.FpHPHomoQTL = fq;
      for (int g : gens) {
        s.HomoMrk = 0.5 + g / 1000.0;
        s.HomoQTL = 0.25;
        s.SaveHPHomo(g);
      }
    });
  });
  return {mrk, qtl};
}

TEST(HPHomoFiles, HoldAHeaderAndOneLinePerMonitoredGenerationOfEachKindPresent) {
  HpxWorld<unsigned char> both({EvenChr(10, 2, 1)}, 2, 1);
  auto files = Homo(*both.sim, {0, 50, 100, 120});
  EXPECT_EQ(files.first,
            "Gen    Mean homozygosity\n"
            "0     0.500000\n"
            "50    0.550000\n"
            "100   0.600000\n"
            "120   0.620000\n");
  EXPECT_EQ(files.second,
            "Gen    Mean homozygosity\n"
            "0     0.250000\n"
            "50    0.250000\n"
            "100   0.250000\n"
            "120   0.250000\n");

  HpxWorld<unsigned char> markersOnly({EvenChr(10, 3, 0)}, 2, 1);
  files = Homo(*markersOnly.sim, {0, 7});
  EXPECT_EQ(files.first, "Gen    Mean homozygosity\n0     0.500000\n7     0.507000\n");
  EXPECT_EQ(files.second, "");
}

}  // namespace
