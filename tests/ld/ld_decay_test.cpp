// The LD-decay file: its four tables with the listed generations as columns, the bins the
// maximum distance shows, and the lines for generations skipped for too many alleles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "output/ld_rules.h"
#include "output/sim_fixture.h"

namespace orvak_test {
namespace {

// A population of 12 generations whose statistics rows are set by hand.
struct DecaySetup {
  DecaySetup() : f({{{'M', 2}, {'M', 2}}}) {
    f.Populate(1, 1, std::vector<std::vector<int>>(12, {2}), std::vector<int>(12, 1));
    ldGen.assign(13, 0);
    skipped.assign(13, 0);
    f.pop->OutLD = true;
    f.pop->OutLDGen = ldGen.data();
    f.pop->LDSkippedGen = skipped.data();
    f.pop->LDMaxDist = 5.0;
    for (SGenStat& row : f.stat) std::memset(row.LDBins, 0, sizeof row.LDBins);
    f.sim->FpLDDecay = file.get();
  }
  SimFixture<unsigned char> f;
  std::vector<unsigned char> ldGen, skipped;
  TempFile file;
};

TEST(LDDecay, GenerationColumnsAndShownBins) {
  DecaySetup s;
  s.f.pop->LDMaxDist = 0.5;
  s.ldGen[0] = s.ldGen[5] = s.ldGen[10] = 1;
  SLDBin& bin = s.f.stat[5].LDBins[1];
  bin.NPairs = 1234;
  bin.MeanDPrime = 0.5;
  bin.SDDPrime = 0.25;
  bin.MeanR2 = 0.123456;
  bin.SDR2 = 0.01;
  bin.MeanX2Prime = 0.9;
  bin.SDX2Prime = 1.5;
  s.f.stat[10].LDBins[5].NPairs = 7;
  s.f.stat[10].LDBins[6].NPairs = 99;  // beyond the maximum distance: not shown
  s.f.sim->SaveLD();

  const std::string head = "Bin\\Gen.              0              5             10 \n";
  const std::string dashes = "--------------------\n";
  const char* labels[6] = {"[0,.05)  ", "[.05,.1) ", "[.1,.2)  ",
                           "[.2,.3)  ", "[.3,.4)  ", "[.4,.5)  "};
  std::string want = "--------------- LD decay ---------------\n";
  want += "\nNo. marker pairs\n" + dashes + head;
  for (int b = 0; b < 6; ++b) {
    want += labels[b];
    want += b == 1 ? "             0           1234              0 \n"
            : b == 5 ? "             0              0              7 \n"
                     : "             0              0              0 \n";
  }
  const char* zero = "0.0000(0.0000) ";
  const struct {
    const char* Title;
    const char* Bin1;
  } tables[3] = {{"\nMean D'(SD)\n", "0.5000(0.2500) "},
                 {"\nMean R2(SD)\n", "0.1235(0.0100) "},
                 {"\nMean X2'(SD)\n", "0.9000(1.5000) "}};
  for (const auto& t : tables) {
    want += t.Title + dashes + head;
    for (int b = 0; b < 6; ++b)
      want += std::string(labels[b]) + zero + (b == 1 ? t.Bin1 : zero) + zero + "\n";
  }
  EXPECT_EQ(s.file.Content(), want);
}

TEST(LDDecay, SkippedGenerationsAreReported) {
  DecaySetup s;
  s.skipped[3] = s.skipped[12] = 1;
  s.f.sim->SaveLD();
  EXPECT_EQ(
      s.file.Content(),
      "LD calculation is skipped for generation   3. Number of alleles is too large (>20).\n"
      "LD calculation is skipped for generation  12. Number of alleles is too large (>20).\n");
  s.ldGen[7] = 1;
  s.f.sim->SaveLD();
  EXPECT_NE(s.file.Content().find("(>20).\n--------------- LD decay"), std::string::npos);
}

// A bin is shown when the maximum distance exceeds its lower bound; bin 0 always.
TEST(LDDecay, BinShownAboveItsLowerBound) {
  DecaySetup s;
  const struct {
    double MaxDist;
    int LastShown;
  } cases[] = {{5.0, 14}, {0.5, 5}, {0.51, 6}, {0.1, 1}, {100, 26}, {80, 25}, {80.01, 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "max distance " << c.MaxDist);
    s.f.pop->LDMaxDist = c.MaxDist;
    TempFile out;
    for (int b = 0; b < kLDBins; ++b)
      EXPECT_EQ(s.f.sim->PrintLDBin(b, out.get()), b <= c.LastShown);
    EXPECT_EQ(out.Content().size(), 9u * (c.LastShown + 1));
  }
}

}  // namespace
}  // namespace orvak_test
