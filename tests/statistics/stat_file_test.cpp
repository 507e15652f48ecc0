// The population statistics file.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/layout.h"
#include "statistics/stat_fixture.h"

using orvak_test::StatFixture;

namespace {

std::string ReadBack(FILE* fp) {
  std::fflush(fp);
  std::rewind(fp);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
  return s;
}

// A section title as the layout routine writes it.
std::string Title(unsigned long width, const char* text) {
  FILE* fp = std::tmpfile();
  PrintALineFormat1(width, '-', fp, "%s", text);
  std::string s = ReadBack(fp);
  std::fclose(fp);
  return s;
}

// Generation 0 of one male and three females (two inbred), and the Overall row.
template <class T>
void FillRows(StatFixture<T>& f) {
  for (int k = 0; k <= f.pop->NoGen + 1; ++k) {
    SGenStat& s = f.stat[k];
    s.NInbred = 2;
    s.SumF = 0.5;
    s.SumF2 = 0.15;
    s.HomoMean = 0.5;
    s.HomoSD = 0.1;
    s.PhenMean = 1.25;
    s.PhenSD = 0.5;
    s.PolyMean = 0.125;
    s.PolySD = 0.25;
    s.QTLMean = -0.5;
    s.QTLSD = 1.0;
    s.ResMean = 0.25;
    s.ResSD = 0.75;
    s.EBVMean = 0.0625;
    s.EBVSD = 0.375;
    s.AccAll = 0.61234;
  }
}

template <class T>
std::string Save(StatFixture<T>& f) {
  FILE* fp = std::tmpfile();
  f.sim->FpStat = fp;
  f.sim->SaveStat();
  std::string s = ReadBack(fp);
  std::fclose(fp);
  f.sim->FpStat = nullptr;
  return s;
}

}  // namespace

TEST(SaveStat, WholeFileOfOneGeneration) {
  StatFixture<unsigned char> f({}, 0);
  f.pop->NoAnim = 4;
  f.stat[0].NMale = 1;
  f.stat[0].NFemale = 3;
  f.gens[0].NoSires = 0;
  FillRows(f);
  f.sim->MaleRec = false;
  f.sim->VarPoly = 0.0;
  f.sim->VarQTL = 0.5;
  const std::string want =
      "\n" + Title(50, "Inbreeding") +
      "                     Inbred          All\n"
      "Gen.        No.     Mean     SD     Mean     SD\n"
      "0             2   0.2500 0.1581   0.1250 0.1708\n"
      "Overall       2   0.2500 0.1581   0.1250 0.1708\n"
      "\n" + Title(50, "Homozygosity") +
      "Gen.                  Mean                SD\n"
      "0               0.50000000        0.10000000\n"
      "Overall         0.50000000        0.10000000\n"
      "\n" + Title(50, "Phenotype (females)") +
      "Gen.                  Mean                SD\n"
      "0               1.25000000        0.50000000\n"
      "Overall         1.25000000        0.50000000\n"
      "\n"
      "Polygenic variance is zero.\n"
      "\n" + Title(50, "QTL") +
      "Gen.                  Mean                SD\n"
      "0              -0.50000000        1.00000000\n"
      "Overall        -0.50000000        1.00000000\n"
      "\n" + Title(50, "Residual (females)") +
      "Gen.                  Mean                SD\n"
      "0               0.25000000        0.75000000\n"
      "Overall         0.25000000        0.75000000\n"
      "\n" + Title(100, "Structure") +
      "Gen.     Progeny    Male%     Male Selected   Female Selected     Sire   Culled      Dam "
      "  Culled\n"
      "0              4 0.250000        1        0        3        0        0        0        0 "
      "       0\n"
      "Overall        4 0.250000        1        0        3        0        0        0        0 "
      "       0\n";
  EXPECT_EQ(Save(f), want);
}

// Which sections a configuration writes.
TEST(SaveStat, SectionsFollowTheSettings) {
  struct Case {
    const char* what;
    bool maleRec, ebv, litters, missing, errors, genoWritten;
    double varPoly, varQTL;
    std::vector<const char*> present, absent;
  };
  const Case cases[] = {
      {"plain", true, false, false, false, false, true, 1.0, 1.0,
       {" Phenotype ", " Polygenes ", " Residual ", " QTL "},
       {"(females)", " EBV ", "Litter size", "Percentage", "variance is zero"}},
      {"breeding values", true, true, false, false, false, true, 1.0, 0.0,
       {" EBV ", " accuracy of EBV ", "r(EBV,TBV)_Dam", "QTL variance is zero.\n"},
       {"Litter size"}},
      {"litter classes and genotype rates", false, false, true, true, true, true, 1.0, 1.0,
       {" Litter size distribution ", "Gen.\\LS        2        3\n",
        " Percentage of missing genotypes ", " Percentage of genotyping errors ",
        "Phenotype (females)"},
       {" EBV "}},
      {"rates without written genotypes", true, false, false, true, true, false, 1.0, 1.0, {},
       {"Percentage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatFixture<unsigned short> f({}, 1);
    f.pop->NoAnim = 10;
    f.stat[0].NMale = 2;
    f.stat[0].NFemale = 3;
    f.stat[1].NMale = 2;
    f.stat[1].NFemale = 3;
    FillRows(f);
    f.sim->MaleRec = c.maleRec;
    f.sim->VarPoly = c.varPoly;
    f.sim->VarQTL = c.varQTL;
    f.pop->EBVMethod = c.ebv ? EBVBlup : EBVNone;
    std::vector<int> sizes = {2, 3}, counts0 = {0, 0}, counts1 = {1, 2};
    if (c.litters) {
      f.pop->NoLitterClasses = 2;
      f.pop->LitterSize = sizes.data();
      f.stat[0].LitterSizeCounts = counts0.data();
      f.stat[1].LitterSizeCounts = counts1.data();
    }
    f.sim->NoMrk = 10;
    f.sim->NoQTL = 2;
    f.sim->MissRateMrk = c.missing ? 0.1 : 0.0;
    f.sim->ErrRateQTL = c.errors ? 0.1 : 0.0;
    std::vector<unsigned char> geno = {0, static_cast<unsigned char>(c.genoWritten)};
    f.pop->OutGenoGen = geno.data();
    const std::string text = Save(f);
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    if (c.ebv) {
      // Both breeding-value tables stop at the last generation.
      EXPECT_NE(text.find("1               0.06250000        0.37500000\n"), std::string::npos);
      EXPECT_NE(text.find("1                   0.6123"), std::string::npos);
      EXPECT_EQ(text.find("Overall         0.06250000"), std::string::npos);
    }
    if (c.litters) {
      EXPECT_NE(text.find("1              1        2\nOverall        1        2\n"),
                std::string::npos);
    }
  }
}

// Missing-genotype and error percentages are of the genotypes of all animals of the
// generation, whichever sexes' genotypes are written, and only the generations whose genotypes
// are written are listed.
TEST(SaveStat, GenotypeRatePercentages) {
  const struct {
    const char* what;
    bool males, females;
    const char* rows;
  } cases[] = {
      {"both sexes: 10 animals", true, true,
       "1              12.50000000         7.50000000\n"},
      {"males only: still 10 animals", true, false,
       "1              12.50000000         7.50000000\n"},
      {"females only: still 10 animals", false, true,
       "1              12.50000000         7.50000000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatFixture<unsigned char> f({}, 2);
    for (int g = 0; g <= 2; ++g) f.stat[g].NMale = 4, f.stat[g].NFemale = 6;
    f.stat[1].NMissMrk = 25;  // of 10 animals x 20 markers
    f.stat[1].NMissQTL = 3;   // of 10 animals x 4 QTL
    f.stat[2].NMissMrk = 0;
    f.sim->NoMrk = 20;
    f.sim->NoQTL = 4;
    f.sim->MissRateMrk = 0.1;
    f.sim->MissRateQTL = 0.1;
    f.pop->OutGenoMale = c.males;
    f.pop->OutGenoFemale = c.females;
    std::vector<unsigned char> geno = {0, 1, 1};
    f.pop->OutGenoGen = geno.data();
    const std::string text = Save(f);
    const std::string want = "\n" + Title(50, "Percentage of missing genotypes") +
                             "Gen.                  Mrk%               QTL%\n" + c.rows +
                             "2               0.00000000         0.00000000\n";
    EXPECT_NE(text.find(want), std::string::npos) << text;
    EXPECT_EQ(text.find("genotyping errors"), std::string::npos);
  }
}
