// The shared coverage control files translated as a whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "param_harness.h"

using param_test::ErrorReport;
using param_test::StoppedWith;
using param_test::TranslateFile;
using param_test::TranslateFileInChild;

namespace {

std::string Fixture(const char* name) { return std::string(ORVAK_FIXTURES) + "/" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(FixtureFiles, MinimalFileKeepsEveryDefault) {
  auto t = TranslateFile<unsigned char>(Fixture("minimal.prm"));
  const auto& s = *t.Sim;
  EXPECT_EQ(s.NRep, 1);
  EXPECT_DOUBLE_EQ(s.VarPoly, 0.2);
  EXPECT_DOUBLE_EQ(s.VarQTL, 0.1);
  EXPECT_DOUBLE_EQ(s.VarRes, 0.7);
  EXPECT_EQ(s.HistPop.NoPoints, 2);
  EXPECT_EQ(s.HistPop.LastGen, 10);
  EXPECT_EQ(s.HistPop.NMaleFirst, 50);
  EXPECT_EQ(s.HistPop.NMaleLast, 50);
  EXPECT_EQ(s.NoPop, 1);
  EXPECT_EQ(s.NoChr, 1);
  EXPECT_EQ(s.NoMrk, 20);
  EXPECT_EQ(s.NoQTL, 2);
  EXPECT_EQ(s.OutputFolder[0], '\0');
  EXPECT_EQ(s.MonitorFreq, 50);
  EXPECT_STREQ(s.Chrom[0].QaeMode, "rnd");
}

TEST(FixtureFiles, RandomModesAndRepeatsOfFileC) {
  auto t = TranslateFile<unsigned char>(Fixture("full_c.prm"));
  const auto& s = *t.Sim;
  EXPECT_EQ(s.HistPop.NoPoints, 1);
  EXPECT_EQ(s.HistPop.NMaleFirst, 30);
  EXPECT_EQ(s.HistPop.NMaleLast, 30);
  EXPECT_EQ(s.NoPop, 2);
  ASSERT_EQ(s.NoChr, 2);
  EXPECT_DOUBLE_EQ(s.GenomeLen, 140);
  EXPECT_EQ(s.NoMrk, 18);
  EXPECT_EQ(s.NoQTL, 5);
  const auto& c0 = s.Chrom[0];
  EXPECT_STREQ(c0.MPosMode, "rnd1");
  EXPECT_DOUBLE_EQ(c0.MPosStart, 5);
  EXPECT_DOUBLE_EQ(c0.MPosEnd, 75);
  EXPECT_EQ(c0.NmaCount, 2);
  EXPECT_EQ(c0.NqaCount, 2);
  EXPECT_EQ(c0.NqaList[1], 4);
  EXPECT_EQ(c0.CLD, 2);
  // the even QTL sit between the random markers' slots in the list: 10, 40, 70
  EXPECT_DOUBLE_EQ(c0.LocusBlock[10].Pos, 10);
  EXPECT_DOUBLE_EQ(c0.LocusBlock[11].Pos, 40);
  EXPECT_DOUBLE_EQ(c0.LocusBlock[12].Pos, 70);
  const auto& c1 = s.Chrom[1];
  EXPECT_STREQ(c1.QPosMode, "rnd1");
  EXPECT_DOUBLE_EQ(c1.QPosEnd, 40);
  EXPECT_STREQ(c1.NqaMode, "rnd");
  EXPECT_STREQ(c1.QaeMode, "rndn");
  EXPECT_EQ(c1.CLD, 0);
}

TEST(FixtureFiles, FileAIsRefusedForAttachRepWithBinaryGenotypes) {
  // attach_rep is asked for while population p3 writes binary genotype files.
  const std::string a = Fixture("full_a.prm");
  EXPECT_TRUE(StoppedWith(
      TranslateFileInChild(a),
      ErrorReport(ReadAll(a), "attach_rep;",
                  "Error - merge_rep and /binary cannot be used together")));
}
