// The program entry as a user meets it: arguments, the notice and banner, the prompt, refused
// control files, colour on a terminal, and control files with errors.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logo.h"
#include "foundation/layout.h"
#include "frame/frame_util.h"
#include "support/run_binary.h"

using namespace orvak_test;
using std::string;

namespace {

const char kRedError[] = "\033[0;31mError\033[0m";
const char kRedAborted[] = "\033[0;31mAborted\033[0m.\n";

// The notice and the banner box as standard output shows them when it is not a terminal.
string Greeting(bool sixteenBit) {
  std::unique_ptr<char[]> banner(MakeBanner(sixteenBit));
  return TheDisclaimer +
         frame_test::CaptureFile([&](FILE* f) { PrintTextInBox(0, banner.get(), f); });
}

RunResult RunIn(const TempDir& dir, const std::vector<string>& args, const string& input = "",
                bool terminal = false) {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.Input = input;
  opt.Terminal = terminal;
  RunResult r = RunOrvak(args, opt);
  if (!terminal) {
    EXPECT_EQ(r.Out.find('\033'), string::npos) << "escape byte on standard output";
    EXPECT_EQ(r.Err.find('\033'), string::npos) << "escape byte on standard error";
  }
  return r;
}

string Fatal(const string& text) { return "Error - " + text + "Aborted.\n"; }

}  // namespace

TEST(Entry, MoreThanThreeArgumentsStop) {
  TempDir dir;
  for (const std::vector<string>& args : {std::vector<string>{"a", "b", "c", "d"},
                                          std::vector<string>{"-o", "-O", "-16bit", "-16BIT"}}) {
    RunResult r = RunIn(dir, args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, Fatal("Too many arguments.\n"));
  }
}

// A batch job started without a file name and without input has done nothing: it must not
// end as a completed run would.
TEST(Entry, WithoutAFileItPromptsAndStopsAtEndOfInput) {
  TempDir dir;
  struct Case {
    std::vector<string> args;
    string input;
    bool sixteenBit;
  } cases[] = {
      {{}, "", false},
      {{}, "  \n\t\n", false},  // blanks only: no word
      {{"-O"}, "", false},
      {{"-16bit"}, "", true},
      {{"-16Bit", "-o"}, "", true},
      {{"-o", "-16BIT", "-o"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = RunIn(dir, c.args, c.input);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, Greeting(c.sixteenBit) + "Enter parameter file:\n");
    EXPECT_EQ(r.Err, Fatal("No control file is given: standard input ended before a file name "
                           "was read.\n"));
  }
}

TEST(Entry, VersionLineNamesTheWidthAtTheSameLength) {
  const string eight = Greeting(false), sixteen = Greeting(true);
  const std::size_t at8 = eight.find("Version 2.0 (8-bit) ");
  const std::size_t at16 = sixteen.find("Version 2.0 (16-bit)");
  ASSERT_NE(at8, string::npos);
  ASSERT_NE(at16, string::npos);
  EXPECT_EQ(at8, at16);
  EXPECT_EQ(eight.size(), sixteen.size());
  std::unique_ptr<char[]> b8(MakeBanner(false)), b16(MakeBanner(true));
  EXPECT_EQ(string(b8.get()).size(), string(b16.get()).size());
  EXPECT_EQ(string(b8.get()).size(), string(Logo).size());
}

TEST(Entry, ControlFileOnTheCommandLineIsCheckedBeforeTheBanner) {
  TempDir dir;
  dir.Write("nonl.prm", "nrep = 1;");
  ASSERT_EQ(mkfifo((dir / "pipe.prm").c_str(), 0600), 0);  // opening it would block: no writer
  const string arg5000(5000, 'x'), name600(600, 'n');
  const string noNewline = Fatal("Last line of file \"nonl.prm\" ends without a newline.\n");
  struct Case {
    std::vector<string> args;
    string err;
  } cases[] = {
      {{"-16"}, Fatal("Could not open [-16]; No such file or directory\n")},
      {{"nonl.prm"}, noNewline},
      {{"nonl.prm", "missing.prm"}, noNewline},  // the second name is ignored
      {{"missing.prm", "nonl.prm"},
       Fatal("Could not open [missing.prm]; No such file or directory\n")},
      {{"-o", "nonl.prm", "-16BIT"}, noNewline},
      {{""}, Fatal("No input file is specified.\n")},
      {{name600},
       Fatal("The control file name is too long (at most 503 characters): " + name600 + "\n")},
      {{arg5000}, Fatal(("Invalid command: " + arg5000).substr(0, 1979))},
      {{"pipe.prm"},
       Fatal("Control file [pipe.prm] is not a regular file; it must be read more than once.\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0].substr(0, 20));
    RunResult r = RunIn(dir, c.args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.err);
  }
}

TEST(Entry, ControlFileTypedAtThePromptIsCheckedAfterTheBanner) {
  TempDir dir;
  dir.Write("nonl.prm", "nrep = 1;");
  const string name600(600, 'n');
  struct Case {
    string input, err;
  } cases[] = {
      {"nonl.prm\n", Fatal("Last line of file \"nonl.prm\" ends without a newline.\n")},
      {"  nonl.prm other words", Fatal("Last line of file \"nonl.prm\" ends without a newline.\n")},
      {"missing.prm", Fatal("Could not open [missing.prm]; No such file or directory\n")},
      {name600 + "\n",
       Fatal("The control file name is too long (at most 503 characters): " + name600 + "\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    RunResult r = RunIn(dir, {}, c.input);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, Greeting(false) + "Enter parameter file:");
    EXPECT_EQ(r.Err, c.err);
  }
}

TEST(Entry, TagsAndBannerAreColouredOnATerminal) {
  TempDir dir;
  RunResult r = RunIn(dir, {"a", "b", "c", "d"}, "", true);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, string(kRedError) + " - Too many arguments.\n" + kRedAborted);

  r = RunIn(dir, {}, "", true);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("\033[1;34mO\033[0m"), string::npos);
  EXPECT_NE(r.Out.find("\033[0;32m"), string::npos);
  // the coloured box has the same layout as the plain one
  EXPECT_EQ(frame_test::StripEscapes(r.Out), Greeting(false) + "Enter parameter file:\n");
}

TEST(Entry, ControlFileWithErrorsNeverReachesTheRun) {
  TempDir dir;
  dir.Write("bad.prm", "nrep = 1;\nno_such_statement = 3;\n");
  RunResult r = RunIn(dir, {"bad.prm"});
  EXPECT_EQ(r.Status, 1);
  const string tail =
      "Error(s) detected in the control file!\n" + Fatal("There may be more errors.\n");
  ASSERT_GE(r.Err.size(), tail.size());
  EXPECT_EQ(r.Err.substr(r.Err.size() - tail.size()), tail);
  EXPECT_NE(r.Err.find("Line 2"), string::npos) << r.Err;
  EXPECT_EQ(r.Out.find("Enter parameter file:"), string::npos);
  EXPECT_FALSE(FileExists(dir / "r_bad"));
}
