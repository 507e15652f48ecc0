// Run-wide tables: their shapes after allocation, and a release that leaves nothing behind.
#include <gtest/gtest.h>

#include <memory>

#include "sim/sim_class.h"

namespace {

TEST(GlobalMem, TablesFollowPopulationsAndGenerations) {
  auto sim = std::make_unique<SimClass<unsigned char>>();
  SimClass<unsigned char>& s = *sim;
  s.Title = new char[4]{'r', 'u', 'n', 0};
  s.NoPop = 2;
  s.Pop = new CPopulation<unsigned char>[2]();
  const int noGen[2] = {2, 0}, maxDams[2] = {5, 9};
  for (int p = 0; p < 2; ++p) {
    CPopulation<unsigned char>& pop = s.Pop[p];
    pop.Name = new char[2]{'p', 0};
    pop.NoGen = noGen[p];
    pop.MaxDams = maxDams[p];
    pop.NoLitterClasses = 3;
    pop.MafBins = 4;
    pop.Gen = new SGenRec[pop.NoGen + 1]();
    for (int g = 0; g <= pop.NoGen; ++g) pop.Gen[g].NoDams = 2 + g;
    pop.OutFreqGen = new unsigned char[pop.NoGen + 1]();
    pop.OutCrossoverGen = new unsigned char[pop.NoGen + 1]();
  }
  s.Pop[0].OutFreqGen[1] = 1;
  s.NoMrk = 7;
  s.NoQTL = 0;
  s.RepSumLHG[3].Sum = 5;
  s.UnknownParent.ID = 12;
  s.UnknownParent.Homo = 0.5;

  s.AllocGlobalMem();
  const CPopulation<unsigned char>& p0 = s.Pop[0];
  for (int g = 0; g <= 2; ++g) {
    SCOPED_TRACE(g);
    ASSERT_NE(p0.Gen[g].LitterSizes, nullptr);
    ASSERT_NE(p0.Stat[g].LitterSizeCounts, nullptr);
    EXPECT_EQ(p0.Stat[g].MAFBinsMrk != nullptr, g == 1) << "bins only with frequency output";
    EXPECT_EQ(p0.Stat[g].MAFBinsQTL != nullptr, g == 1);
  }
  EXPECT_EQ(p0.Stat[3].LitterSizeCounts, nullptr) << "the overall row has no litter classes";
  EXPECT_EQ(p0.Stat[3].MAFBinsMrk, nullptr);
  for (int k = 0; k < 3 * 209; ++k) ASSERT_EQ(p0.RepSums[k].Sum + p0.RepSums[k].SumSq, 0.0);
  EXPECT_EQ(s.RepSumLHG[3].Sum, 0.0);
  EXPECT_EQ(s.UnknownParent.ID, 0);
  EXPECT_EQ(s.UnknownParent.F, -1.0);
  EXPECT_EQ(s.UnknownParent.Homo, 0.0);
  EXPECT_NE(s.Mating, nullptr);
  s.Mating[8].Dam = nullptr;  // room for the largest number of dams
  EXPECT_NE(s.MrkIdx, nullptr);

  s.FreeGlobalMem();
  EXPECT_EQ(s.Pop, nullptr);
  EXPECT_EQ(s.Title, nullptr);
  EXPECT_EQ(s.Mating, nullptr);
  EXPECT_EQ(s.MrkIdx, nullptr);
  s.FreeGlobalMem();  // absent tables are skipped
}

}  // namespace
