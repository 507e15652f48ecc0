// sr and dr: the replacement rate, growth and base generation written per generation, the
// parent counts that follow from them, and the refused generation lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection_harness.h"

using namespace selection_test;

namespace {

struct SReplCase {
  const char* Statement;
  int Ng;
  bool Dams;
  std::vector<double> Rate, Growth;  // generations 0 .. ng-1
  std::vector<int> Base;
  bool Each;
};

const SReplCase kReplCases[] = {
    {"dr = 0.5;", 5, true, {1, .5, .5, .5, .5}, {0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, false},
    {"sr = 0.4 [2] 0.2 [4];", 6, false, {1, 1, .4, .4, .2, .2}, {0, 0, 0, 0, 0, 0},
     {0, 1, 2, 2, 4, 4}, false},
    {"sr = 0.5 0.1 [3];", 6, false, {1, 1, 1, .5, .5, .5}, {0, 0, 0, .1, .1, .1},
     {0, 1, 1, 3, 3, 3}, false},
    {"dr = 0.3 -0.2;", 4, true, {1, .3, .3, .3}, {0, -.2, -.2, -.2}, {0, 1, 1, 1}, false},
    {"sr = 0.3 0.5 / e;", 4, false, {1, .3, .3, .3}, {0, .5, .5, .5}, {0, 1, 2, 3}, true},
    {"dr = 0.6 0.2 [1] 0.4 -0.1 [3] / e;", 5, true, {1, .6, .6, .4, .4}, {0, .2, .2, -.1, -.1},
     {0, 1, 2, 3, 4}, true},
    {"sr = 0.7 [1];", 3, false, {1, .7, .7}, {0, 0, 0}, {0, 1, 1}, false},
    {"sr = 0.5;", 1, false, {1}, {0}, {0}, false},
};

}  // namespace

TEST(ReplacementStatements, WriteRateGrowthAndBaseOfEveryGeneration) {
  for (const SReplCase& c : kReplCases) {
    SCOPED_TRACE(testing::Message() << c.Statement << " ng " << c.Ng);
    auto sim = Translate(ControlFile(c.Ng, std::string("  ") + c.Statement + "\n"));
    ASSERT_TRUE(sim);
    const CPopulation<unsigned char>& p = sim->Pop[0];
    for (int k = 0; k < c.Ng; ++k) {
      SCOPED_TRACE(testing::Message() << "generation " << k);
      const SGenRec& g = p.Gen[k];
      EXPECT_DOUBLE_EQ(c.Dams ? g.DamRepl : g.SireRepl, c.Rate[k]);
      EXPECT_DOUBLE_EQ(c.Dams ? g.DamGrowth : g.SireGrowth, c.Growth[k]);
      EXPECT_EQ(c.Dams ? g.DamBase : g.SireBase, c.Base[k]);
      // The other sex keeps its defaults.
      if (k > 0) {
        EXPECT_DOUBLE_EQ(c.Dams ? g.SireRepl : g.DamRepl, 1.0);
        EXPECT_DOUBLE_EQ(c.Dams ? g.SireGrowth : g.DamGrowth, 0.0);
      }
    }
    // The record after the last generation keeps the values set with ng.
    EXPECT_DOUBLE_EQ(c.Dams ? p.Gen[c.Ng].DamRepl : p.Gen[c.Ng].SireRepl, 1.0);
    EXPECT_DOUBLE_EQ(c.Dams ? p.Gen[c.Ng].DamGrowth : p.Gen[c.Ng].SireGrowth, 0.0);
    EXPECT_EQ(c.Dams ? p.DamBaseEach : p.SireBaseEach, c.Each);
    EXPECT_FALSE(c.Dams ? p.SireBaseEach : p.DamBaseEach);
  }
}

// Growth is a share of the base generation's count: a fixed base adds the same number every
// generation, `/ e` compounds it.
TEST(ReplacementStatements, GrowthSetsTheParentCountsOfLaterGenerations) {
  struct SCase {
    const char* Statements;
    std::vector<int> Sires, Dams;  // generations 1 .. 6
  };
  const SCase cases[] = {
      {"  sr = 0.5 0.5 [3];\n", {10, 10, 10, 15, 20, 25}, {20, 20, 20, 20, 20, 20}},
      {"  sr = 0.5 0.5 [3] / e;\n", {10, 10, 10, 15, 23, 35}, {20, 20, 20, 20, 20, 20}},
      {"  sr = 1;\n  dr = 0.5 -0.25;\n", {10, 10, 10, 10, 10, 10}, {20, 15, 10, 5, 0, -5}},
      {"  dr = 0.5 -0.25 / e;\n", {10, 10, 10, 10, 10, 10}, {20, 15, 12, 9, 7, 6}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Statements);
    const std::string text = ControlFile(6, c.Statements);
    if (c.Dams.back() <= 0) {
      // Shrinking to no dams at all is refused when the block ends.
      const auto r = TranslateInChild(text);
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err, AbortText("Pop \"p\": generation 5 would be born from 0 dams; every "
                                 "generation needs at least one dam.\n"));
      continue;
    }
    auto sim = Translate(text);
    ASSERT_TRUE(sim);
    for (int g = 1; g <= 6; ++g) {
      EXPECT_EQ(sim->Pop[0].Gen[g].NoSires, c.Sires[g - 1]) << "generation " << g;
      EXPECT_EQ(sim->Pop[0].Gen[g].NoDams, c.Dams[g - 1]) << "generation " << g;
    }
  }
}

TEST(ReplacementStatements, GenerationListsOutOfRangeOrOrderAreFatal) {
  struct SCase {
    const char* Line;
    const char* Mark;  // the offending generation, found from the end of the line
    const char* Message;
  };
  const SCase cases[] = {
      {"  sr = 0.5 [6];", "6", "Error - Generation number is out of range"},
      {"  dr = 0.5 [0];", "0", "Error - Generation number is out of range"},
      {"  sr = 0.5 0.1 [2] 0.4 0.1 [7];", "7", "Error - Generation number is out of range"},
      {"  sr = 0.5 [3] 0.4 [3];", "3", "Error - Generation number is not placed in order"},
      {"  dr = 0.5 [3] 0.4 [2];", "2", "Error - Generation number is not placed in order"},
      {"  sr = 0.5 [3] 0.4 [1];", "1", "Error - Generation number is not placed in order"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Line);
    const std::string line = c.Line;
    const std::string text = ControlFile(6, line + "\n");
    const auto r = TranslateInChild(text);
    EXPECT_EQ(r.Status, 1);
    const int col = static_cast<int>(line.rfind(c.Mark)) + 1;
    EXPECT_EQ(r.Err, FatalReport(text, line, col, c.Message));
  }
}
