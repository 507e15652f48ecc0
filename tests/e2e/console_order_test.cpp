// With standard output and standard error going to one file ("> log 2>&1"), the log reads in
// the order things happened: deferred warnings after their generation's progress line, the
// user command's output before the line that names it. A title with terminal control
// characters reaches neither the report nor the console raw.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// 4 sires and 10 dams, one offspring per dam, half of them male: generations 1 and 2 lack
// five dams each, which the run warns about after each progress line.
const char kControl[] =
    "title = \"\033[31mRed\033[0m herd\a\";\n"
    "system = \"echo USER-COMMAND\";\n"
    "seed = \"seed.txt\";\n"
    "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.2;\nphvar = 1;\n"
    "begin_hp;\n  hg_size = 60 [0] 60 [5];\nend_hp;\n"
    "begin_pop = \"p\";\n  ng = 3;\n"
    "  begin_founder;\n    male [n = 4, pop = \"hp\"];\n    female [n = 10, pop = \"hp\"];\n"
    "  end_founder;\n"
    "  ls = 1;\n  pmp = 0.5 / fix;\n  sr = 1;\n  dr = 1;\n  sd = tbv;\n  cd = age;\n"
    "end_pop;\n"
    "begin_genome;\n  begin_chr = 1;\n"
    "    chrlen = 100;\n    nmloci = 10;\n    mpos = rnd;\n    nma = all 2;\n"
    "    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
    "    qaf = eql;\n    qae = rnd;\n"
    "  end_chr;\nend_genome;\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line after the first one equal to `line`, or "(none)".
std::string LineAfter(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == line) return lines[i + 1];
  return "(none)";
}

// The title box: the row holding the title and the borders around it.
std::vector<std::string> TitleBox(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i + 1].find("herd") != std::string::npos)
      return {lines[i], lines[i + 1], lines[i + 2]};
  return {};
}

// Runs kControl with a second population "q" of body `pop2`, and `program` as "bv.sh" in the
// working folder; standard error goes into standard output.
orvak_test::RunResult RunWithSecondPop(const std::string& pop2, const std::string& program) {
  std::string control = kControl;
  control.insert(control.find("begin_genome"), "begin_pop = \"q\";\n" + pop2 + "end_pop;\n");
  TempDir dir;
  dir.Write("order.prm", control);
  dir.Write("seed.txt", e2e::SeedFileText(20261212));
  dir.Write("bv.sh", program);
  orvak_test::RunOptions options;
  options.WorkDir = dir.Path();
  options.ErrToOut = true;
  return orvak_test::RunOrvak({"-o", "order.prm"}, options);
}

}  // namespace

TEST(ConsoleOrder, MergedLogKeepsWarningsAndUserOutputInPlaceAndTitleClean) {
  TempDir dir;
  dir.Write("order.prm", kControl);
  dir.Write("seed.txt", e2e::SeedFileText(20261212));
  orvak_test::RunOptions options;
  options.WorkDir = dir.Path();
  options.ErrToOut = true;
  const orvak_test::RunResult r = orvak_test::RunOrvak({"-o", "order.prm"}, options);
  ASSERT_EQ(r.Status, 0) << r.Out;
  const std::vector<std::string> log = Lines(r.Out);

  for (const char* g : {"1", "2"})
    EXPECT_EQ(LineAfter(log, std::string("G") + g + "     Size=10     "),
              std::string("Warning - Dam replacement - Pop \"p\" G") + g +
                  ": 5 more female progeny were needed.")
        << r.Out;
  EXPECT_EQ(LineAfter(log, "USER-COMMAND"), "System command : echo USER-COMMAND") << r.Out;

  const std::string report = orvak_test::ReadFile(dir / "r_order/report.txt");
  const std::vector<std::string> want = {" .-----------------------. ",
                                         "|  ^[[31mRed^[[0m herd^G  |",
                                         " `-----------------------' "};
  EXPECT_EQ(TitleBox(Lines(report)), want);
  EXPECT_EQ(TitleBox(log), want);
  EXPECT_EQ(report.find_first_of("\033\a"), std::string::npos);
}

TEST(ConsoleOrder, WhatInterruptsAProgressLineStartsALineOfItsOwn) {
  // Progress lines are open while a generation runs; the user's program and a stop come in
  // the middle of one.
  struct Case {
    const char* what;
    std::string pop2;        // the body of a second population
    std::string marks[2];    // texts that must each begin a line of the merged log
    int status;
  };
  const std::string founders = "  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
                               "    female [n = 10, pop = \"hp\"];\n  end_founder;\n";
  const Case cases[] = {
      {"the external_bv command",
       "  ng = 1;\n" + founders + "  ls = 1;\n"
       "  ebv_est = external_bv \"sh bv.sh\";\n"
       "  sd = ebv;\n",
       {"USER-OUT", "USER-ERR"}, 0},
      {"a stop while founders are chosen",
       "  ng = 1;\n  begin_founder;\n    male [n = 6, pop = \"p\", gen = 1];\n"
       "    female [n = 12, pop = \"hp\"];\n  end_founder;\n  ls = 1;\n",
       {"Error - Pop \"q\": 6 males requested but 5 males found in generation 1", "Aborted."}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const orvak_test::RunResult r = RunWithSecondPop(
        c.pop2, "echo USER-OUT\necho USER-ERR >&2\necho 'ID BV' > my_bv.txt\n");
    EXPECT_EQ(r.Status, c.status) << r.Out;
    for (const std::string& mark : c.marks) {
      const std::size_t at = r.Out.find(mark);
      ASSERT_NE(at, std::string::npos) << mark << "\n" << r.Out;
      EXPECT_TRUE(at == 0 || r.Out[at - 1] == '\n') << mark << "\n" << r.Out;
    }
  }
}

TEST(ConsoleOrder, ASilentExternalBvCommandLeavesTheProgressLineWhole) {
  const orvak_test::RunResult r = RunWithSecondPop(
      "  ng = 1;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
      "    female [n = 10, pop = \"hp\"];\n  end_founder;\n  ls = 1;\n"
      "  ebv_est = external_bv \"sh bv.sh\";\n  sd = ebv;\n",
      "echo 'ID BV' > my_bv.txt\n");
  ASSERT_EQ(r.Status, 0) << r.Out;
  std::vector<std::string> evaluated;
  for (const std::string& line : Lines(r.Out))
    if (line.find("my_bv") != std::string::npos) evaluated.push_back(line);
  const std::vector<std::string> want = {"G0     Size=14     , my_bv 0 rec",
                                         "G1     Size=10     , my_bv 0 rec"};
  EXPECT_EQ(evaluated, want) << r.Out;
}
