// Historical-population statements: the size schedule and the males of the first and last
// generation, with their defaults and refusals.
#include <gtest/gtest.h>

#include <string>

#include "param_harness.h"

using param_test::AbortText;
using param_test::ErrorReport;
using param_test::SFile;
using param_test::StoppedWith;
using param_test::Translate;
using param_test::TranslateInChild;

namespace {

std::string WithHp(const std::string& hp) {
  SFile f;
  f.Hp = hp;
  return f.Text();
}

}  // namespace

TEST(HistPopStatements, MalesOfFirstAndLastGeneration) {
  struct Case {
    const char* Hp;
    int First, Last;
  };
  const Case cases[] = {
      {"hg_size = 100 [0] 1000 [100];\n", 50, 500},
      {"hg_size = 100 [0] 1000 [100];\nnmfhg = 20;\n", 20, 200},
      {"nmfhg = 20;\nhg_size = 100 [0] 1000 [100];\n", 20, 200},
      // 99 * 0.5 = 49.5 and 1000 * 49 / 99 = 494.9...: both cut to their integer part
      {"hg_size = 99 [0] 1000 [100];\n", 49, 494},
      {"hg_size = 100 [0] 1000 [100];\nnmlhg = 7;\n", 50, 7},
      {"hg_size = 1000 [0];\nnmlhg = 300;\n", 300, 300},
      {"nmfhg = 300;\nhg_size = 1000 [0];\n", 300, 300},
      {"hg_size = 1000 [0];\n", 500, 500},
      {"hg_size = 1000 [0];\nnmfhg = 300;\nnmlhg = 300;\n", 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hp);
    auto t = Translate<unsigned char>(WithHp(c.Hp));
    EXPECT_EQ(t.Sim->HistPop.NMaleFirst, c.First);
    EXPECT_EQ(t.Sim->HistPop.NMaleLast, c.Last);
  }
}

TEST(HistPopStatements, ScheduleIsStoredInOrder) {
  std::string hp = "hg_size =";
  for (int k = 0; k < 100; ++k)
    hp += " " + std::to_string(10 + k) + " [" + std::to_string(3 * k) + "]";
  auto t = Translate<unsigned char>(WithHp(hp + ";\n"));
  const auto& h = t.Sim->HistPop;
  ASSERT_EQ(h.NoPoints, 100);
  EXPECT_EQ(h.LastGen, 297);
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(h.Size[k], 10 + k);
    EXPECT_EQ(h.Gen[k], 3 * k);
  }
}

TEST(HistPopStatements, RefusedSchedulesStop) {
  std::string points = "hg_size =";
  for (int k = 0; k < 100; ++k) points += " 10 [" + std::to_string(k) + "]";
  const std::string tooMany = WithHp(points + " 77 [100];\n");
  EXPECT_TRUE(StoppedWith(TranslateInChild(tooMany),
                          ErrorReport(tooMany, "77 [", "Error - Too many input values")));

  const std::string notZero = WithHp("hg_size = 100 [5] 200 [10];\n");
  EXPECT_TRUE(StoppedWith(
      TranslateInChild(notZero),
      ErrorReport(notZero, "5]", "Error - The first historical generation number must be zero")));

  EXPECT_TRUE(StoppedWith(
      TranslateInChild(WithHp("hg_size = 1000 [0];\nnmfhg = 300;\nnmlhg = 200;\n")),
      AbortText("Values for 'nmlhg' and 'nmfhg' must be the same because historical population "
                "consisted of one generation only.\n")));
}
