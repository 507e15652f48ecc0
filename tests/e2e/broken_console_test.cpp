// The console is a convenience: a run whose standard output or error is closed, or goes into a
// pipe that its reader closed (`orvak ... | head -3`), still ends normally with all its files.
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

std::string Control() {
  e2e::SmallControl c;
  c.HgSize = "60 [0] 60 [3]";
  c.Pop = "  ng = 2;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n";
  c.PopOutput = "    data;\n";
  c.Chroms = {e2e::ChrBlock()};
  // A user's command that prints: it must not meet the broken console either.
  return "system = \"echo replicate done\";\n" + c.Text();
}

int CountLines(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

TEST(BrokenConsole, RunEndsNormallyWithEveryFile) {
  struct Case {
    const char* what;
    std::string shell;  // runs the program ("$0") on run.prm; its status goes to "status"
  };
  const Case cases[] = {
      {"piped into head", "{ \"$0\" -o run.prm; echo $? > status; } | head -3"},
      {"both streams piped into head",
       "{ \"$0\" -o run.prm 2>&1; echo $? > status; } | head -1"},
      {"standard output closed", "\"$0\" -o run.prm >&-; echo $? > status"},
      {"both streams closed", "\"$0\" -o run.prm >&- 2>&-; echo $? > status"},
  };
  TempDir ref;
  const e2e::Run want =
      e2e::RunControl(ref, "run.prm", Control(), e2e::SeedFileText(7), "out");
  ASSERT_EQ(want.Result.Status, 0) << want.Result.Err;
  const std::string& wantReport = want.Files.at("report.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("run.prm", Control());
    dir.Write("seed.txt", e2e::SeedFileText(7));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r =
        orvak_test::RunProgram("/bin/sh", {"-c", c.shell, ORVAK_BIN}, opt);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(orvak_test::ReadFile(dir / "status"), "0\n");
    const auto files = e2e::ReadTree(dir / "out");
    e2e::ExpectSameFiles(files, want.Files);
    ASSERT_EQ(files.count("report.txt"), 1u);
    const std::string& report = files.at("report.txt");
    // The same report but for its times: as long, and to its last line.
    EXPECT_EQ(CountLines(report), CountLines(wantReport));
    const std::string end = "Completed normally.\n";
    EXPECT_EQ(report.size() >= end.size() ? report.substr(report.size() - end.size()) : report,
              end);
  }
}

}  // namespace
