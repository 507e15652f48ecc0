// The demo that `make demo` runs: it must finish normally and write the files the README
// describes.
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"

namespace {

TEST(Demo, RunsToTheEndAndWritesWhatTheReadmeDescribes) {
  orvak_test::TempDir dir;
  orvak_test::RunOptions options;
  options.WorkDir = dir.Path();
  const std::string demo = std::string(ORVAK_SOURCE_DIR) + "/examples/demo.prm";
  const auto result = orvak_test::RunOrvak({"-o", demo}, options);
  ASSERT_EQ(result.Status, 0) << result.Out << result.Err;
  EXPECT_EQ(result.Err, "");
  ASSERT_GE(result.Out.size(), 20u);
  EXPECT_EQ(result.Out.substr(result.Out.size() - 20), "Completed normally.\n");
  const auto files = e2e::ReadTree(dir / "r_demo");
  for (const char* name :
       {"report.txt", "seed", "demo.prm", "pedigree_001.txt", "line_mrk_001.txt",
        "line_qtl_001.txt", "branch_mrk_001.txt", "branch_qtl_001.txt", "line_crosso_001.txt",
        "effect_qtl_001.txt",
        "lm_mrk_001.txt", "lm_qtl_001.txt", "hp_stat_001.txt", "hp_homo_mrk_001.txt",
        "hp_homo_qtl_001.txt"})
    EXPECT_EQ(files.count(name), 1u) << name;
  EXPECT_EQ(files.size(), 15u);
  EXPECT_NE(files.at("report.txt").find("Orvak demo"), std::string::npos);
  EXPECT_EQ(files.at("demo.prm"), orvak_test::ReadFile(demo));
  // A header, the 50 founders and 4 x 160 newborns of "line", 2 x 80 newborns of "branch"
  // (whose founders are animals of "line").
  EXPECT_EQ(e2e::LinesStartingWith(files.at("pedigree_001.txt"), "").size(),
            1u + 50 + 4 * 160 + 2 * 80);
}

}  // namespace
