// The console rows of the historical generations: which generations get one, and their columns.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hist_world.h"

namespace {

// The rows with their homozygosity columns replaced by "H" after checking their format.
std::vector<std::string> Rows(const std::vector<int>& gen, const std::vector<int>& size,
                              int nMaleFirst, int nMaleLast) {
  HistWorld<unsigned char> w({ChromSpec{100, {10, 20, 30}, {0, 1, 0}}}, 2);
  MyRnd.init_genrand(17);
  w.SetSchedule(gen, size, nMaleFirst, nMaleLast);
  w.SampleFirstGeneration();
  testing::internal::CaptureStdout();
  w.RunGenerations(true);
  std::istringstream out(testing::internal::GetCapturedStdout());
  std::vector<std::string> rows;
  const std::regex homo("   [ 0-9]{2}[0-9]\\.[0-9]{4}   [ 0-9]{2}[0-9]\\.[0-9]{4}$");
  for (std::string line; std::getline(out, line);) {
    EXPECT_TRUE(std::regex_search(line, homo)) << line;
    rows.push_back(std::regex_replace(line, homo, " H"));
  }
  return rows;
}

TEST(HistRows, EveryGenerationOfAShortHistoryButTheLast) {
  // Sizes 20, 17, 14, 10, 13, 16 with r = 0.4: males 8, 6, 5, 4, 5, then 7 in the last.
  std::vector<std::string> want = {
      " 1           17        6       11 H",
      " 2           14        5        9 H",
      "*3           10        4        6 H",
      " 4           13        5        8 H",
  };
  EXPECT_EQ(Rows({0, 3, 5}, {20, 10, 16}, 8, 7), want);
}

TEST(HistRows, EveryStepAndEveryListedGeneration) {
  // 30 generations: a row every 30 / 10 + 1 = 4, and the listed generation 7 with a star.
  std::vector<std::string> want;
  for (int g : {4, 7, 8, 12, 16, 20, 24, 28}) {
    char row[64];
    snprintf(row, sizeof row, "%c%-5d %8d %8d %8d H", g == 7 ? '*' : ' ', g, 12, 4, 8);
    want.push_back(row);
  }
  EXPECT_EQ(Rows({0, 7, 30}, {12, 12, 12}, 4, 4), want);
}

TEST(HistRows, SizesAboveAThousandGetSeparators) {
  std::vector<std::string> rows = Rows({0, 2}, {1500, 1500}, 1000, 1000);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], " 1        1,500    1,000      500 H");
}

}  // namespace
