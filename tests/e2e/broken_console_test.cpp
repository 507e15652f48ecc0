// The console is a convenience: a run whose standard output or error is closed, goes into a
// pipe that its reader closed (`orvak ... | head -3`) or onto a full disk, still ends normally
// with all its files, and the user's command still runs to its end.
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"
#include "support/device_node.h"
#include "support/other_user.h"

namespace {

using orvak_test::TempDir;

std::string Control() {
  e2e::SmallControl c;
  c.HgSize = "60 [0] 60 [3]";
  c.Pop = "  ng = 2;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n";
  c.PopOutput = "    data;\n";
  c.Chroms = {e2e::ChrBlock()};
  // A user's command that prints, then does its work, which needs a standard output: it must
  // not meet the broken console (it would die of SIGPIPE at its first word) nor start without
  // a standard output.
  return "system = \"echo replicate done && test -e /proc/$$/fd/1 && touch finished\";\n" +
         c.Text();
}

int CountLines(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

std::string Tail(const std::string& text, std::size_t n) {
  return text.size() >= n ? text.substr(text.size() - n) : text;
}

TEST(BrokenConsole, RunEndsNormallyWithEveryFileAndTheCommandFinishes) {
  struct Case {
    const char* what;
    std::string shell;  // runs the program ("$0") on run.prm; its status goes to "status"
    // The user's command runs to its end. Not so when the console's reader may leave while the
    // command prints: it then meets the broken pipe as any program in a pipeline does.
    bool commandFinishes;
    std::string warning;  // what the report says about the console; empty: nothing
  };
  const std::string full =
      "Warning - Standard output could not be written (No space left on device); the run goes "
      "on without it.\n";
  const Case cases[] = {
      {"piped into head", "{ \"$0\" -o run.prm; echo $? > status; } | head -3", false, ""},
      {"both streams piped into head",
       "{ \"$0\" -o run.prm 2>&1; echo $? > status; } | head -1", false, ""},
      // A FIFO opened for writing while this shell reads it, and then left without a reader.
      {"a pipe whose reader left before the start",
       "mkfifo pipe && \"$0\" -o run.prm 3<>pipe >pipe 3<&-; echo $? > status", true, ""},
      {"standard output closed", "\"$0\" -o run.prm >&-; echo $? > status", true, ""},
      {"both streams closed", "\"$0\" -o run.prm >&- 2>&-; echo $? > status", true, ""},
      // "full" a device node of the test's own that writes as /dev/full does
      {"standard output on a full disk", "\"$0\" -o run.prm >full; echo $? > status", true,
       full},
  };
  TempDir ref;
  const e2e::Run want =
      e2e::RunControl(ref, "run.prm", Control(), e2e::SeedFileText(7), "out");
  ASSERT_EQ(want.Result.Status, 0) << want.Result.Err;
  const std::string& wantReport = want.Files.at("report.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.shell.find(">full") != std::string::npos) {
      const std::string why = orvak_test::MakeDeviceNode(dir / "full", orvak_test::Device::Full);
      if (!why.empty()) {
        orvak_test::SkipRow(c.what, why);
        continue;
      }
    }
    dir.Write("run.prm", Control());
    dir.Write("seed.txt", e2e::SeedFileText(7));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r =
        orvak_test::RunProgram("/bin/sh", {"-c", c.shell, ORVAK_BIN}, opt);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(orvak_test::ReadFile(dir / "status"), "0\n");
    if (c.commandFinishes) {
      EXPECT_TRUE(orvak_test::FileExists(dir / "finished"));
    }
    const auto files = e2e::ReadTree(dir / "out");
    e2e::ExpectSameFiles(files, want.Files);
    ASSERT_EQ(files.count("report.txt"), 1u);
    const std::string& report = files.at("report.txt");
    // The same report but for its times (and the warning): as long, and to its last line.
    const bool warned = !c.warning.empty();
    EXPECT_EQ(CountLines(report), CountLines(wantReport) + (warned ? 1 : 0));
    const std::string end = warned ? "Completed (1 warnings!).\n" : "Completed normally.\n";
    EXPECT_EQ(Tail(report, end.size()), end);
    if (warned) {
      EXPECT_NE(report.find(c.warning), std::string::npos) << report;
      EXPECT_NE(r.Err.find(c.warning), std::string::npos) << r.Err;
    }
  }
}

}  // namespace
