// The run driver as a user meets it: the output folder (asked, refused, cleared), the report's
// head, the seed backup, the copy of the control file and the completion line.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/logo.h"
#include "foundation/layout.h"
#include "frame/frame_util.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

using namespace orvak_test;
using std::string;

namespace {

using frame_test::ControlFile;
using frame_test::EndsWith;

RunResult RunIn(const TempDir& dir, const std::vector<string>& args, const string& input = "") {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.Input = input;
  RunResult r = RunOrvak(args, opt);
  EXPECT_EQ(r.Out.find('\033'), string::npos) << "escape byte on standard output";
  EXPECT_EQ(r.Err.find('\033'), string::npos) << "escape byte on standard error";
  return r;
}

string Plain(const std::function<void(FILE*)>& write) { return frame_test::CaptureFile(write); }

string BannerBox(bool sixteenBit) {
  std::unique_ptr<char[]> banner(MakeBanner(sixteenBit));
  return Plain([&](FILE* f) { PrintTextInBox(0, banner.get(), f); });
}

const std::regex kDateLine(
    "\\d\\d:\\d\\d:\\d\\d  (Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day, "
    "[A-Z][a-z]+ [1-9]\\d?, \\d{4}\n");

}  // namespace

TEST(Driver, DecliningToClearTheFolderEndsWithStatusOne) {
  for (const string& input : {string("n\n"), string("maybe N\n"), string("")}) {
    SCOPED_TRACE("input \"" + input + "\"");
    TempDir dir;
    dir.Write("run.prm", ControlFile(""));
    ASSERT_EQ(mkdir((dir / "r_run").c_str(), 0700), 0);
    dir.Write("r_run/old.txt", "keep me\n");
    RunResult r = RunIn(dir, {"run.prm"}, input);
    EXPECT_EQ(r.Status, 1);
    // The question's line ends, and the next says what became of the folder. Nothing
    // follows: the refused run leaves nothing to the leak checker of a sanitizer build.
    const string want =
        "WARNING - Output destination [r_run/] is not empty.\n"
        "Remove its contents (Y/N)?\n"
        "Output destination [r_run/] left as it is; run with -o to clear it without asking.\n";
    EXPECT_EQ(r.Err, want);
    EXPECT_EQ(r.Out.find("Completed"), string::npos);
    EXPECT_EQ(ReadFile(dir / "r_run/old.txt"), "keep me\n");
    EXPECT_FALSE(FileExists(dir / "r_run/report.txt"));
  }
}

TEST(Driver, OutputFolderHoldingTheWorkingFolderIsRefused) {
  // The run works in "wd" inside the test's folder, so that even a wrong acceptance (with -o,
  // without asking) clears nothing outside it: "../" is the test's folder, not the system's
  // temporary folder.
  for (const char* folder : {"./", "../", "new/..", " .//"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "wd").c_str(), 0700), 0);
    const string prm = ControlFile("", string("output_folder = \"") + folder + "\";\n");
    dir.Write("wd/run.prm", prm);
    dir.Write("wd/notes.txt", "mine\n");
    dir.Write("notes.txt", "mine too\n");
    RunOptions opt;
    opt.WorkDir = dir / "wd";
    RunResult r = RunOrvak({"-o", "run.prm"}, opt);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("is the working directory or one of its parents"), string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("Completed"), string::npos);
    EXPECT_EQ(ReadFile(dir / "wd/run.prm"), prm);
    EXPECT_EQ(ReadFile(dir / "wd/notes.txt"), "mine\n");
    EXPECT_EQ(ReadFile(dir / "notes.txt"), "mine too\n");
    EXPECT_FALSE(FileExists(dir / "wd/report.txt"));
    EXPECT_FALSE(FileExists(dir / "report.txt"));
  }
}

TEST(Driver, ControlFileInsideTheOutputFolderSurvivesClearing) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
  const string prm = ControlFile("", "output_folder = \"out\";\n");
  dir.Write("out/run.prm", prm);
  dir.Write("out/old.txt", "x\n");
  RunResult r = RunIn(dir, {"out/run.prm", "-o"});
  // whatever the run does afterwards, the control file keeps its content
  EXPECT_EQ(ReadFile(dir / "out/run.prm"), prm);
  EXPECT_FALSE(FileExists(dir / "out/old.txt"));
  EXPECT_NE(r.Out.find("Removing...\n"), string::npos);
}

TEST(Driver, ReportSeedAndControlFileCopyAreWrittenBeforeTheSimulation) {
  for (bool sixteenBit : {false, true}) {
    SCOPED_TRACE(sixteenBit ? "16-bit" : "8-bit");
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0700), 0);
    const string title(45, 'T');
    const string prm = ControlFile("title = \"" + title + "\";\n");
    dir.Write("in/run.prm", prm);
    std::vector<string> args = {"in/run.prm"};
    if (sixteenBit) args.push_back("-16bit");
    RunResult r = RunIn(dir, args);

    const string titleBox = Plain([&](FILE* f) { PrintMax40CharInBox(0, f, title.c_str()); });
    EXPECT_NE(titleBox.find(string(40, 'T') + "..."), string::npos);
    EXPECT_NE(r.Out.find(titleBox), string::npos);
    EXPECT_NE(r.Out.find("Parameter file                   : in/run.prm\n"
                         "Output folder                    : r_run/\n"),
              string::npos);

    const string report = ReadFile(dir / "r_run/report.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, kDateLine, std::regex_constants::match_continuous))
        << report.substr(0, 80);
    // the notice stands between date line and banner in 8-bit runs only
    const string head = (sixteenBit ? string() : string(TheDisclaimer)) + BannerBox(sixteenBit) +
                        titleBox + "Parameter file                   : in/run.prm\n";
    EXPECT_EQ(report.substr(static_cast<std::size_t>(m.length()), head.size()), head);
    EXPECT_EQ(report.find('\033'), string::npos);

    // the backup has the seed-file layout: a title line and 78 lines of eight words
    const string seed = ReadFile(dir / "r_run/seed");
    EXPECT_EQ(seed.rfind("State vector for MT19937:\n", 0), 0u);
    EXPECT_EQ(std::count(seed.begin(), seed.end(), '\n'), 79);
    EXPECT_NE(r.Out.find("Seed is backed up in             : r_run/seed\n"), string::npos);

    // copied under its base name, byte for byte
    EXPECT_EQ(ReadFile(dir / "r_run/run.prm"), prm);
  }
}

TEST(Driver, SeedThatCannotBeBackedUpGivesTwoCountedWarnings) {
  // A seed from the user's seed file stays there; a clock seed would be lost (see SeedBackup).
  TempDir dir;
  dir.Write("my_seed", SeedText(1000));
  dir.Write("run.prm", ControlFile("seed = \"my_seed\";\n"));
  // a folder named "seed" survives the clearing and cannot be opened as a file
  ASSERT_EQ(mkdir((dir / "r_run").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "r_run/seed").c_str(), 0700), 0);
  RunResult r = RunIn(dir, {"run.prm"});
  const string warnings =
      "Warning - Couldn't open [r_run/seed] for writing; Is a directory.\n"
      "Warning - Seed is not backed up.\n";
  EXPECT_NE(r.Err.find(warnings), string::npos) << r.Err;
  EXPECT_NE(ReadFile(dir / "r_run/report.txt").find(warnings), string::npos);
  if (r.Status == 0) {
    EXPECT_TRUE(EndsWith(r.Out, "Completed (2 warnings!).\n"));
  }
}

TEST(Driver, CompletedRunEndsWithTimeAndCompletionLine) {
  TempDir dir;
  dir.Write("run.prm", ControlFile(""));
  RunResult r = RunIn(dir, {"run.prm"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::regex tail("Overall time : \\d\\d:\\d\\d:\\d\\d\nCompleted normally\\.\n$");
  EXPECT_TRUE(std::regex_search(r.Out, tail));
  EXPECT_TRUE(std::regex_search(ReadFile(dir / "r_run/report.txt"), tail));
}
