// Allele-frequency files: locus lines in map order with labels and QTL variances, the
// minor-allele-frequency classes and their table after the last generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/globals.h"
#include "output/sim_fixture.h"

namespace orvak_test {
namespace {

// Chromosome 1: marker, QTL, marker; chromosome 2: marker, QTL.
const std::vector<std::vector<LocusSpec>> kGenome = {{{'M', 2}, {'Q', 3}, {'M', 2}},
                                                     {{'M', 3}, {'Q', 2}}};

// Paternal and maternal codes of the four animals at each locus (haplotype order). Frequencies:
// M1 0.75/0.25; Q1 0.5/0/0.5; M2 only allele 2 left; M3 0.375/0.375/0.25; Q2 0.5/0.5 with every
// animal heterozygous, so its genotypic value does not vary.
const int kCodes[5][4][2] = {
    {{1, 2}, {1, 1}, {2, 1}, {1, 1}},
    {{1, 3}, {3, 3}, {1, 1}, {3, 1}},
    {{2, 2}, {2, 2}, {2, 2}, {2, 2}},
    {{1, 2}, {3, 1}, {2, 3}, {1, 2}},
    {{1, 2}, {2, 1}, {1, 2}, {2, 1}},
};

template <class T>
struct FreqSetup {
  explicit FreqSetup(int mafBins) : f(kGenome) {
    f.Populate(2, 2);
    for (int i = 0; i < 4; ++i)
      for (int h = 0; h < 5; ++h) {
        f.anim[i].PatHap[0][h] = static_cast<T>(kCodes[h][i][0]);
        f.anim[i].MatHap[0][h] = static_cast<T>(kCodes[h][i][1]);
      }
    f.stat[0].NMale = 2;
    f.stat[0].NFemale = 2;
    freqGen.assign(f.pop->NoGen + 1, 1);
    f.pop->OutFreq = true;
    f.pop->OutFreqGen = freqGen.data();
    f.pop->MafBins = mafBins;
    binsMrk.assign(mafBins + 1, -7);
    binsQTL.assign(mafBins + 1, -7);
    f.stat[0].MAFBinsMrk = binsMrk.data();
    f.stat[0].MAFBinsQTL = binsQTL.data();
    f.sim->FpFreqMrk = mrk.get();
    f.sim->FpFreqQTL = qtl.get();
  }
  SimFixture<T> f;
  std::vector<unsigned char> freqGen;
  std::vector<int> binsMrk, binsQTL;
  TempFile mrk, qtl;
};

const char kMrkLines[] =
    "ID       Gen Chr  Allele:Freq ...\n"
    "M1         0   1    1:0.750000   2:0.250000\n"
    "M2         0   1    2:1.000000\n"
    "M3         0   2    1:0.375000   2:0.375000   3:0.250000\n";
const char kQTLLines[] =
    "ID       Gen Chr Var         Allele:Freq ...\n"
    "Q1         0   1   0.166667    1:0.500000   3:0.500000\n"
    "Q2         0   2   0.000000    1:0.500000   2:0.500000\n";
const char kMafTitle[] =
    "-------------------- Distribution of minor allele frequency --------------------\n"
    "Bin\\Gen.                      0 \n";

template <class T>
class AlleleFreq : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(AlleleFreq, Widths);

TYPED_TEST(AlleleFreq, LinesInMapOrderWithoutClasses) {
  FreqSetup<TypeParam> s(0);
  s.f.sim->SaveAlleleFreq(0, 3, 0);
  EXPECT_EQ(s.mrk.Content(), kMrkLines);
  EXPECT_EQ(s.qtl.Content(), kQTLLines);
  EXPECT_EQ(s.binsMrk[0], -7) << "no classes counted without mafbin";
}

// MAF classes of width 0.1: M1 and M3 (0.25) in class 2, M2 (allele lost, MAF 0) in class 0;
// Q1 (absent allele, MAF 0) in class 0, Q2 (0.5) in the last class, which includes 0.5.
TYPED_TEST(AlleleFreq, ClassesAndTheirTableAfterTheLastGeneration) {
  FreqSetup<TypeParam> s(5);
  s.f.sim->SaveAlleleFreq(0, 3, 0);
  EXPECT_EQ(s.binsMrk, (std::vector<int>{1, 0, 2, 0, 0, -7}));
  EXPECT_EQ(s.binsQTL, (std::vector<int>{1, 0, 0, 0, 1, -7}));
  EXPECT_EQ(s.mrk.Content(), std::string(kMrkLines) + kMafTitle +
                                 "0.00<= maf <0.10       1( 33.33%) \n"
                                 "0.10<= maf <0.20       0(  0.00%) \n"
                                 "0.20<= maf <0.30       2( 66.67%) \n"
                                 "0.30<= maf <0.40       0(  0.00%) \n"
                                 "0.40<= maf<=0.50       0(  0.00%) \n");
  EXPECT_EQ(s.qtl.Content(), std::string(kQTLLines) + kMafTitle +
                                 "0.00<= maf <0.10       1( 50.00%) \n"
                                 "0.10<= maf <0.20       0(  0.00%) \n"
                                 "0.20<= maf <0.30       0(  0.00%) \n"
                                 "0.30<= maf <0.40       0(  0.00%) \n"
                                 "0.40<= maf<=0.50       1( 50.00%) \n");
}

// Labels stand before the colons only when allele labels are on, and may exceed the count.
TYPED_TEST(AlleleFreq, LabelsReplaceCodesWhenOn) {
  FreqSetup<TypeParam> s(0);
  SLocus<TypeParam>& m3 = *s.f.sim->Chrom[1].Loci[0];
  m3.Labels[1] = 4;
  m3.Labels[2] = 17;
  m3.Labels[3] = 300;
  s.f.sim->AlleleLabel = true;
  s.f.sim->SaveAlleleFreq(0, 3, 0);
  EXPECT_NE(s.mrk.Content().find("M3         0   2    4:0.375000  17:0.375000 300:0.250000\n"),
            std::string::npos)
      << s.mrk.Content();
  s.f.sim->AlleleLabel = false;
  s.f.sim->SaveAlleleFreq(0, 3, 0);
  EXPECT_NE(s.mrk.Content().find("M3         0   2    1:0.375000"), std::string::npos);
}

// Headers come with generation 0 even when it is not written; later generations add only
// their lines, and the table lists only the written generations.
TYPED_TEST(AlleleFreq, HeadersOnceAndOnlyWrittenGenerationsListed) {
  FreqSetup<TypeParam> s(5);
  SimFixture<TypeParam>& f = s.f;
  // Pretend the same four animals are also generations 1 and 2 of a three-generation run.
  std::vector<SGenRec> gens(3, f.pop->Gen[0]);
  f.pop->Gen = gens.data();
  f.pop->NoGen = 2;
  std::vector<SGenStat> stat(4, f.stat[0]);
  std::vector<int> bins2(5, -1);
  stat[2].MAFBinsMrk = stat[2].MAFBinsQTL = bins2.data();
  stat[2].NMale = 1;  // records 1 .. 3
  stat[2].NFemale = 2;
  f.pop->Stat = stat.data();
  std::vector<unsigned char> freqGen = {0, 0, 1};
  f.pop->OutFreqGen = freqGen.data();

  f.sim->SaveAlleleFreq(0, 3, 0);
  EXPECT_EQ(s.mrk.Content(), "ID       Gen Chr  Allele:Freq ...\n");
  for (auto& a : f.anim) a.Gen = 2;
  f.sim->SaveAlleleFreq(1, 3, 1);  // first != 0: no header again
  EXPECT_EQ(s.mrk.Content(), "ID       Gen Chr  Allele:Freq ...\n");
  f.sim->SaveAlleleFreq(1, 3, 2);
  const std::string out = s.mrk.Content();
  EXPECT_NE(out.find("M3         2   2 "), std::string::npos) << out;
  EXPECT_NE(out.find("Bin\\Gen.                      2 \n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ID      ", 10), std::string::npos) << "one header only";
}

// A generation of one animal has no variance; it is written as 0 rather than as a division by 0.
TYPED_TEST(AlleleFreq, SingleAnimalShowsZeroVariance) {
  FreqSetup<TypeParam> s(0);
  s.f.stat[0].NMale = 1;
  s.f.stat[0].NFemale = 0;
  s.f.sim->SaveAlleleFreq(0, 0, 0);
  EXPECT_NE(s.qtl.Content().find("Q1         0   1   0.000000    1:0.500000   3:0.500000\n"),
            std::string::npos)
      << s.qtl.Content();
}

}  // namespace
}  // namespace orvak_test
