// The end-to-end helpers themselves: streams kept apart, input fed, status and terminal seen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/run_binary.h"

using namespace orvak_test;

TEST(RunBinary, SeparatesStreamsFeedsInputAndReportsStatus) {
  TempDir dir;
  RunOptions opt;
  opt.Input = "abc\n";
  opt.WorkDir = dir.Path();
  RunResult r = RunProgram("/bin/sh", {"-c", "read x; echo out:$x; echo err >&2; pwd; exit 3"},
                           opt);
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Out, "out:abc\n" + dir.Path() + "\n");
  EXPECT_EQ(r.Err, "err\n");
}

TEST(RunBinary, TerminalModeGivesATerminalOnStandardOutputOnly) {
  RunOptions opt;
  opt.Terminal = true;
  RunResult r = RunProgram("/bin/sh", {"-c", "test -t 1 && echo tty; test -t 2 || echo notty >&2"},
                           opt);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "tty\n");
  EXPECT_EQ(r.Err, "notty\n");
}

TEST(RunBinary, TempDirIsRemovedWithItsContent) {
  std::string path;
  {
    TempDir dir;
    path = dir.Path();
    WriteFile(dir.Write("a.txt", "x\n"), "hello\n");
    EXPECT_EQ(ReadFile(dir / "a.txt"), "hello\n");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0500), 0);
  }
  EXPECT_FALSE(FileExists(path));
}
