// Size schedule, male counts and the refusal of generations that cannot parent the next one.
#include <gtest/gtest.h>

#include <vector>

#include "historical/hist_schedule.h"
#include "historical/hist_world.h"

namespace {

struct ScheduleCase {
  std::vector<int> gen, size;
  int nMaleFirst, nMaleLast;
  std::vector<int> wantSizes, wantMales;
};

const ScheduleCase kScheduleCases[] = {
    // Falling segment: sizes on or above the line; r = 0.4.
    {{0, 3}, {20, 10}, 8, 4, {20, 17, 14, 10}, {8, 6, 5, 4}},
    // Rising segment: sizes on or below the line.
    {{0, 3}, {10, 20}, 5, 10, {10, 13, 16, 20}, {5, 6, 8, 10}},
    // 15 of 22: trunc(22 * 15/22) is 14 in double arithmetic.
    {{0, 2, 3}, {22, 22, 30}, 15, 20, {22, 22, 22, 30}, {15, 14, 14, 20}},
    // One point: generation 0 is also the last.
    {{0}, {50}, 20, 20, {50}, {20}},
};

TEST(HistSchedule, InterpolatesSizesAndTakesMalesByTheFirstRatio) {
  for (const auto& c : kScheduleCases) {
    SCOPED_TRACE(testing::Message() << c.size.front() << " to " << c.size.back() << " over "
                                    << c.gen.back() << " generations");
    std::vector<int> s = HistSizeSchedule(c.gen.data(), c.size.data(), (int)c.gen.size());
    EXPECT_EQ(s, c.wantSizes);
    std::vector<int> males;
    for (int g = 0; g <= c.gen.back(); ++g)
      males.push_back(HistMales(s.data(), c.gen.back(), g, c.nMaleFirst, c.nMaleLast));
    EXPECT_EQ(males, c.wantMales);
  }
}

TEST(HistSchedule, LongSegmentsOfLargeSizesDoNotOverflow) {
  const int gen[] = {0, 150000, 300000};
  const int size[] = {2, 100000, 3};
  std::vector<int> s = HistSizeSchedule(gen, size, 3);
  ASSERT_EQ(s.size(), 300001u);
  EXPECT_EQ(s[150000], 100000);
  EXPECT_EQ(s[300000], 3);
  // 2 + 149999 * 99998 / 150000, truncated.
  EXPECT_EQ(s[149999], 2 + static_cast<int>(149999LL * 99998 / 150000));
  for (int g = 1; g <= 150000; ++g) ASSERT_GE(s[g], s[g - 1]);
  for (int g = 150001; g <= 300000; ++g) ASSERT_LE(s[g], s[g - 1]);
}

struct ParentCase {
  std::vector<int> gen, size;
  int nMaleFirst, nMaleLast;
  int wantGen;   // first generation that cannot parent the next, -1 when none
  bool wantNoMales;
};

const ParentCase kParentCases[] = {
    // 5 of 100 males: generation 45 has 19 animals and trunc(19 * 0.05) = 0 males.
    {{0, 50}, {100, 10}, 5, 1, 45, true},
    // The last generation parents nothing, so its own count does not matter.
    {{0, 10}, {100, 100}, 5, 0, -1, false},
    // Every animal of generation 0 male: no dam for generation 1.
    {{0, 10}, {20, 20}, 20, 10, 0, false},
    {{0, 10}, {20, 20}, 0, 10, 0, true},
    {{0, 100}, {100, 1000}, 50, 500, -1, false},
};

TEST(HistSchedule, FindsTheFirstGenerationWithoutSiresOrDams) {
  for (const auto& c : kParentCases) {
    SCOPED_TRACE(testing::Message() << c.nMaleFirst << " males of " << c.size.front());
    std::vector<int> s = HistSizeSchedule(c.gen.data(), c.size.data(), (int)c.gen.size());
    bool noMales = false;
    EXPECT_EQ(FirstHistGenWithoutParent(s, c.nMaleFirst, c.nMaleLast, noMales), c.wantGen);
    if (c.wantGen >= 0) {
      EXPECT_EQ(noMales, c.wantNoMales);
    }
  }
}

TEST(HistScheduleDeathTest, RefusesAScheduleWithAGenerationWithoutMales) {
  HistWorld<unsigned char> w({ChromSpec{100, {50}, {}}}, 1);
  SHistPop<unsigned char>& hp = w.sim->HistPop;
  hp.NoPoints = 2;
  hp.Gen[0] = 0, hp.Gen[1] = 50;
  hp.Size[0] = 100, hp.Size[1] = 10;
  hp.LastGen = 50;
  hp.NMaleFirst = 5;
  hp.NMaleLast = 1;
  EXPECT_EXIT(w.sim->CheckHistSexes(), testing::ExitedWithCode(1),
              "Historical generation 45 has no males, so generation 46 would have no sire\\.");
  hp.NMaleFirst = 40;
  w.sim->CheckHistSexes();  // 40 of 100 leaves males in every generation
}

}  // namespace
