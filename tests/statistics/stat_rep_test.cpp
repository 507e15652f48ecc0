// Sums over replicates and "stat_rep.txt".
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "statistics/rep_rows.h"
#include "statistics/stat_fixture.h"

using orvak_test::LinesAfter;
using orvak_test::SetReplicate;
using orvak_test::StatFixture;

TEST(GetStatRep, AddsEachReplicatesRows) {
  StatFixture<unsigned char> f({}, 1);
  f.pop->EBVMethod = EBVApprox;
  f.sim->NoMrk = 5;
  std::vector<unsigned char> ld = {0, 1};
  f.pop->OutLDGen = ld.data();
  for (int r = 1; r <= 2; ++r) {
    SetReplicate(f, r);
    f.sim->GetStatRep();
  }
  const SSumSS* g0 = f.sums.data();
  const SSumSS* g1 = f.sums.data() + 209;
  EXPECT_DOUBLE_EQ(g0[0].Sum, 3.0);
  EXPECT_DOUBLE_EQ(g0[0].SumSq, 5.0);
  // Mean F over the four animals: 0.0625 and 0.125.
  EXPECT_DOUBLE_EQ(g0[1].Sum, 0.1875);
  // SD of F: replicate 1 has F = (0.25, 0, 0, 0): v = 0.015625; replicate 2 (0.25, 0.25, 0, 0):
  // v = 1/48. Sum adds the SDs, SumSq the variances.
  EXPECT_NEAR(g0[2].Sum, std::sqrt(0.015625) + std::sqrt(1.0 / 48), 1e-12);
  EXPECT_NEAR(g0[2].SumSq, 0.015625 + 1.0 / 48, 1e-12);
  EXPECT_DOUBLE_EQ(g1[6].Sum, 11.0 + 12.0);     // PhenSD of generation 1
  EXPECT_DOUBLE_EQ(g1[15].Sum, 1.5);            // AccAll
  EXPECT_DOUBLE_EQ(g1[19].SumSq, 121.0 + 144.0);  // AccDam
  // LD bins only for the generation whose statistics were computed.
  EXPECT_EQ(g0[20].Sum, 0.0);
  EXPECT_DOUBLE_EQ(g1[20 + 7 * 3].Sum, 103.0 + 203.0);
  EXPECT_DOUBLE_EQ(g1[20 + 7 * 3 + 1].SumSq, 0.25 + 1.0);
  EXPECT_DOUBLE_EQ(g1[20 + 7 * 26 + 6].Sum, 0.6);

  // Without breeding values and without markers nothing beyond entry 12 is added.
  StatFixture<unsigned char> plain({}, 1);
  plain.pop->OutLDGen = ld.data();
  SetReplicate(plain, 1);
  plain.sim->GetStatRep();
  for (int e = 13; e < 209; ++e) ASSERT_EQ(plain.sums[209 + e].Sum, 0.0) << e;
  EXPECT_DOUBLE_EQ(plain.sums[209 + 12].Sum, 11.0);
}

// A generation of one animal gives the SD of F as 0, not NaN.
TEST(GetStatRep, OneAnimalGeneration) {
  StatFixture<unsigned short> f({}, 0);
  f.stat[0].NFemale = 1;
  f.stat[0].NInbred = 1;
  f.stat[0].SumF = 0.5;
  f.stat[0].SumF2 = 0.25;
  f.sim->GetStatRep();
  EXPECT_DOUBLE_EQ(f.sums[1].Sum, 0.5);
  EXPECT_EQ(f.sums[2].Sum, 0.0);
  EXPECT_EQ(f.sums[2].SumSq, 0.0);
}

TEST(SaveStatRep, MeansAndStandardErrorsOfTwoReplicates) {
  orvak_test::TempDir dir;
  // Two populations: the first estimates breeding values, the second does not.
  StatFixture<unsigned char> f({}, 1);
  std::vector<CPopulation<unsigned char>> pops(2);
  pops[0] = *f.pop;
  pops[0].EBVMethod = EBVAccur;
  std::string second = "p2";
  pops[1] = *f.pop;
  pops[1].Name = &second[0];
  std::vector<SSumSS> sums2(2 * 209, SSumSS{0.0, 0.0});
  pops[1].RepSums = sums2.data();
  f.sim->Pop = pops.data();
  f.sim->NoPop = 2;
  f.sim->NRep = 2;
  f.sim->MaleRec = false;
  std::snprintf(f.sim->OutputFolder, sizeof f.sim->OutputFolder, "%s/", dir.Path().c_str());
  for (int r = 1; r <= 2; ++r) {
    SetReplicate(f, r);
    for (int p = 0; p < 2; ++p) {
      f.sim->CurPop = &pops[p];
      f.sim->GetStatRep();
    }
    f.sim->RepSumLHG[0].Sum += 10.0 * r;
    f.sim->RepSumLHG[0].SumSq += 100.0 * r * r;
  }
  f.sim->SaveStatRep();
  const std::string text = orvak_test::ReadFile(dir / "stat_rep.txt");

  EXPECT_EQ(text.substr(0, 17), "No. replicates: 2");
  EXPECT_NE(text.find("No. segregating markers                15.00000000     5.00000000\n"),
            std::string::npos);
  EXPECT_EQ(text.find("selected segregating"), std::string::npos);
  // Replicate values 1 and 2 of the phenotype mean in generation 0: mean 1.5, SE 0.5.
  EXPECT_EQ(LinesAfter(text, " Phenotype (females) ", 2),
            (std::vector<std::string>{
                "0             1.50000000     0.50000000           1.50000000     0.50000000",
                "1            11.50000000     0.50000000          11.50000000     0.50000000"}));
  EXPECT_EQ(LinesAfter(text, " Number of inbreds ", 1),
            (std::vector<std::string>{
                "0             1.50000000     0.50000000                 ----           ----"}));
  // Only the first population has breeding-value tables.
  const size_t p2 = text.find(" Population \"p2\" ");
  ASSERT_NE(p2, std::string::npos);
  const size_t ebv = text.find(" r(EBV,TBV)_Dam ");
  EXPECT_NE(ebv, std::string::npos);
  EXPECT_LT(ebv, p2);
  EXPECT_EQ(text.find(" EBV ", p2), std::string::npos);
  EXPECT_EQ(LinesAfter(text, " r(EBV,TBV) ", 1),
            (std::vector<std::string>{
                "0             0.75000000     0.25000000                 ----           ----"}));
  EXPECT_EQ(text.find("LD"), std::string::npos);
}
