// The linkage-disequilibrium tables of the statistics over replicates.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "statistics/rep_rows.h"
#include "statistics/stat_fixture.h"
#include "support/run_binary.h"

using orvak_test::LinesAfter;
using orvak_test::SetReplicate;
using orvak_test::StatFixture;

// The LD tables list the bins within the population's maximum distance for the generations
// whose statistics were computed, after the lines of generations that were skipped.
TEST(SaveStatRep, LinkageDisequilibriumTables) {
  orvak_test::TempDir dir;
  StatFixture<unsigned char> f({}, 1);
  f.sim->NRep = 2;
  f.sim->NoMrk = 5;
  f.pop->OutLD = true;
  f.pop->LDMaxDist = 0.1;  // bins 0 and 1
  std::vector<unsigned char> ld = {0, 1}, skipped = {1, 0};
  f.pop->OutLDGen = ld.data();
  f.pop->LDSkippedGen = skipped.data();
  std::snprintf(f.sim->OutputFolder, sizeof f.sim->OutputFolder, "%s/", dir.Path().c_str());
  for (int r = 1; r <= 2; ++r) {
    SetReplicate(f, r);
    f.sim->GetStatRep();
  }
  f.sim->SaveStatRep();
  const std::string text = orvak_test::ReadFile(dir / "stat_rep.txt");
  EXPECT_NE(text.find(std::string(80, '-') +
                      "\nLD calculation is skipped for generation   0. Number of alleles is too "
                      "large (>20).\n"),
            std::string::npos);
  EXPECT_EQ(LinesAfter(text, " No marker pairs for each bin (LD decay) ", 5),
            (std::vector<std::string>{
                "Generation 1", "Bin",
                "[0,.05)         150.0000        50.0000                 ----           ----",
                "[.05,.1)        151.0000        50.0000                 ----           ----",
                ""}));
  EXPECT_EQ(LinesAfter(text, " Mean R2 (LD decay) ", 4),
            (std::vector<std::string>{
                "Generation 1", "Bin",
                "[0,.05)           0.3750         0.1250               0.2000         0.0000",
                "[.05,.1)          0.3750         0.1250               0.2000         0.0000"}));
}
