// The seed of a run kept where it can be found again: the backup "seed" in the output folder,
// without which a clock-seeded run could never be repeated, and "seed.prv", which a run that
// stops part-way through writing it leaves as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FolderNames;
using frame_test::RunIn;
using std::string;

namespace {

// A seed file in the program's layout whose words all have ten digits, spread as a generator's
// state is.
string TenDigitSeedText() {
  string text = "State vector for MT19937:\n";
  unsigned long x = 12345;
  for (int i = 0; i < 624; ++i) {
    x = (x * 6364136223846793005UL + 1442695040888963407UL);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%12lu", 1000000000UL + (x >> 33) % 3000000000UL);
    text += buf;
    text += i % 8 == 7 ? "\n" : " ";
  }
  return text;
}

// Whether a text in double quotes in the manual reads as `text`, where the manual's "..."
// stands for a number; the manual's line ends and runs of blanks are one blank. Every quote
// mark is tried as an opening one, so that a stray mark elsewhere does not matter.
bool ManualQuotes(const string& text) {
  const string manual =
      std::regex_replace(ReadFile(string(ORVAK_SOURCE_DIR) + "/docs/control-file.md"),
                         std::regex("\\s+"), " ");
  static const std::regex kSpecial("[.^$|()\\[\\]{}*+?\\\\]");
  for (std::size_t open = manual.find('"'); open != string::npos;
       open = manual.find('"', open + 1)) {
    const std::size_t close = manual.find('"', open + 1);
    if (close == string::npos) break;
    string pattern = std::regex_replace(manual.substr(open + 1, close - open - 1), kSpecial,
                                        "\\$&");
    pattern = std::regex_replace(pattern, std::regex("\\\\\\.\\\\\\.\\\\\\."), "[0-9]+");
    if (std::regex_match(text, std::regex(pattern))) return true;
  }
  return false;
}

}  // namespace

TEST(SeedBackup, AFolderInPlaceOfTheBackupStopsAClockSeededRunOnly) {
  // "-o" keeps folders, so a folder "seed" survives the clearing. A clock seed without its
  // backup is lost: that run is refused before the output folder is touched. A seed file of the
  // user's keeps the seed: that run goes on with a warning.
  for (const bool clock : {true, false}) {
    SCOPED_TRACE(clock ? "clock seed" : "seed file");
    TempDir dir;
    dir.Write("my_seed", SeedText(1000));
    dir.Write("run.prm", ControlFile(clock ? "" : "seed = \"my_seed\";\n",
                                     "output_folder = \"out\";\n"));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "out/seed").c_str(), 0700), 0);
    dir.Write("out/report.txt", "earlier report\n");
    RunResult r = RunIn(dir, {"-o", "run.prm"});
    if (clock) {
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err,
                "Error - Could not back up the clock seed in [out/seed]; Is a directory. "
                "Without it the run could not be repeated.\nAborted.\n");
      EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
      EXPECT_EQ(FolderNames(dir / "out"), (std::set<string>{"report.txt", "seed"}));
    } else {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Err,
                "Warning - Couldn't open [out/seed] for writing; Is a directory.\n"
                "Warning - Seed is not backed up.\n");
    }
  }
}

TEST(SeedBackup, ARecordOfThePreviousSeedCutShortLeavesTheOldOne) {
  // "seed.prv" (8,138 bytes) cannot be written whole under a 4,000-byte file-size limit: the run
  // stops, and "seed.prv" still holds the previous run's seed, whole, with nothing beside it.
  TempDir dir;
  const string previous = SeedText(7);
  dir.Write("seed.prv", previous);
  dir.Write("run.prm", ControlFile(""));
  RunResult r = RunIn(dir, {"run.prm"}, 4000);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "Error - Could not write [seed.prv]; File too large\nAborted.\n");
  EXPECT_EQ(ReadFile(dir / "seed.prv"), previous);
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<string>{"run.prm", "seed.lck", "seed.prv"}));

  // Without the limit the next run replaces it, keeping its permissions.
  ASSERT_EQ(chmod((dir / "seed.prv").c_str(), 0640), 0);
  r = RunIn(dir, {"run.prm"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "r_run/seed"));
  struct stat st;
  ASSERT_EQ(stat((dir / "seed.prv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SeedBackup, ADiskThatFailsWhileTheRecordIsReplacedStopsTheRun) {
  // The new "seed.prv" is in place only once it is synced before its rename and its folder
  // after it: a disk that fails at either may lose it, so the run stops before the output
  // folder is touched, and never ends "Completed normally.".
  for (const char* fails : {"file", "folder"}) {
    SCOPED_TRACE(fails);
    TempDir dir;
    dir.Write("run.prm", ControlFile(""));
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunProgram("/usr/bin/env",
                                   {"LD_PRELOAD=" ORVAK_FLOCK_SHIM,
                                    string("ORVAK_TEST_FSYNC=") + fails, PreloadAsanOptions(),
                                    ORVAK_BIN, "run.prm"},
                                   opt);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Error - Could not write [seed.prv]; Input/output error\nAborted.\n");
    EXPECT_EQ(r.Out.find("Completed normally."), string::npos);
    EXPECT_EQ(FileExists(dir / "r_run"), false);
  }
}

TEST(SeedBackup, OnlyAFileOfOneWholeStateSeedsARun) {
  // A seed file cut inside its last number still reads as 624 numbers, but of another state;
  // text after the state is not the one state the file is taken for. The working folder's
  // "seed.prv" is refused under any path. Each refusal leaves the output folder as it was.
  const string whole = TenDigitSeedText();  // 8,138 bytes
  const string reserved = "File name specified is a reserved file name";
  const auto invalid = [](const string& reason) {
    return "Error - Invalid seed number in [my_seed]; " + reason + ".\nAborted.\n";
  };
  const string noLineEnd = "it does not end with a line end: the file may be cut short";
  const string twoStates = "it holds more than one generator state";
  struct Case {
    const char* what;
    string path;     // the seed statement's file
    string content;  // written there (empty: nothing written)
    string error;    // in standard error; empty when the run goes ahead
  };
  const Case cases[] = {
      {"a whole backup", "my_seed", whole, ""},
      {"blank lines after the state", "my_seed", whole + "\n \n", ""},
      {"cut inside its last number", "my_seed", whole.substr(0, whole.size() - 3),
       invalid(noLineEnd)},
      {"cut right after its last number", "my_seed", whole.substr(0, whole.size() - 1),
       invalid(noLineEnd)},
      {"cut well short", "my_seed", whole.substr(0, 4000),
       invalid("it holds only 306 of the 624 numbers of a state: the file may be cut short")},
      {"a second state after it", "my_seed", whole + whole, invalid(twoStates)},
      {"a megabyte of digits after it", "my_seed", whole + string(1 << 20, '9') + "\n",
       invalid(twoStates)},
      {"./seed.prv", "./seed.prv", "", reserved},
      {"through a folder", "in/../seed.prv", "", reserved},
      {"by its whole path", "", "", reserved},
      {"a link to seed.prv", "link", "", reserved},
      {"./seed.prv where there is none", "./seed.prv", "-", reserved},
      {"the seed.prv of another folder", "in/seed.prv", whole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0700), 0);
    if (c.content != "-") dir.Write("seed.prv", SeedText(7));
    ASSERT_EQ(symlink("seed.prv", (dir / "link").c_str()), 0);
    if (!c.content.empty() && c.content != "-") dir.Write(c.path, c.content);
    const string path = c.path.empty() ? dir / "seed.prv" : c.path;
    dir.Write("run.prm", ControlFile("seed = \"" + path + "\";\n", "output_folder = \"out\";\n"));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    dir.Write("out/report.txt", "earlier report\n");
    const RunResult r = RunIn(dir, {"-o", "run.prm"});
    if (c.error.empty()) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(ReadFile(dir / "out/seed"), c.content.substr(0, whole.size()));
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.error), string::npos) << r.Err;
    EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
    EXPECT_EQ(FolderNames(dir / "out"), std::set<string>{"report.txt"});
    // The reason is one the manual gives, its "..." standing for a number.
    const string head = "Invalid seed number in [my_seed]; ";
    if (c.error.find(head) == string::npos) continue;
    const std::size_t from = c.error.find(head) + head.size();
    const string reason = c.error.substr(from, c.error.find(".\nAborted") - from);
    EXPECT_TRUE(ManualQuotes(reason)) << reason;
  }
}

TEST(SeedBackup, TheRecordOfThePreviousSeedIsReplacedWholeWhereItLies) {
  // "seed.prv" is rewritten through a new file renamed over it: a link stays a link, the file
  // it leads to is replaced. Where the folder takes no new file but the record may be written,
  // it is written in place. Another user's record that the run may write but not replace (a
  // shared folder with the sticky bit, which keeps files for their owners) is left as it was,
  // with a warning, and the run goes on.
  const string kept = "Warning - Couldn't open [seed.prv] for writing; it belongs to user root, "
                      "and in its folder (a folder with the sticky bit) only its owner may "
                      "replace it.\n";
  struct Case {
    const char* what;
    bool otherUser;    // the run is another user's than the folder's and the record's
    mode_t folder;     // mode of the working folder (the superuser's)
    bool group;        // the folder and the record are of the other user's group
    mode_t record;     // mode of seed.prv (the superuser's)
    string warning;    // the run's standard error
    bool recorded;     // seed.prv holds the run's seed afterwards; else the previous one
  };
  const Case cases[] = {
      {"seed.prv a link to a file in another folder", false, 0700, false, 0600, "", true},
      {"a folder the user may not write, a record the user may", true, 0755, false, 0666, "",
       true},
      {"a group's project folder, a colleague's record", true, 03775, true, 0664, kept, false},
      {"a folder every user may write, with the sticky bit", true, 01777, false, 0666, kept,
       false},
  };
  const OtherUser other({ORVAK_BIN});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherUser && !other.Ready()) {
      SkipRow(c.what, other.WhyNot());
      continue;
    }
    TempDir dir;
    dir.Write("run.prm", ControlFile(""));
    const string previous = SeedText(7);
    RunOptions opt;
    opt.WorkDir = dir.Path();
    if (!c.otherUser) {
      ASSERT_EQ(mkdir((dir / "kept").c_str(), 0700), 0);
      dir.Write("kept/seed.prv", previous);
      ASSERT_EQ(symlink("kept/seed.prv", (dir / "seed.prv").c_str()), 0);
      const RunResult r = RunOrvak({"run.prm"}, opt);
      EXPECT_EQ(r.Status, 0) << r.Err;
      struct stat st;
      ASSERT_EQ(lstat((dir / "seed.prv").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(ReadFile(dir / "kept/seed.prv"), ReadFile(dir / "r_run/seed"));
      EXPECT_EQ(FolderNames(dir / "kept"), std::set<string>{"seed.prv"});
      continue;
    }
    // The output folder and the lock are ready for the other user, who may not make them in
    // a folder it may not write.
    dir.Write("run.prm", ControlFile("", "output_folder = \"out\";\n"));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0777), 0);
    dir.Write("seed.lck", "");
    ASSERT_EQ(chmod((dir / "seed.lck").c_str(), 0666), 0);
    dir.Write("seed.prv", previous);
    if (c.group) {
      ASSERT_EQ(chown(dir.Path().c_str(), 0, OtherUser::kId), 0);
      ASSERT_EQ(chown((dir / "seed.prv").c_str(), 0, OtherUser::kId), 0);
    }
    ASSERT_EQ(chmod((dir / "seed.prv").c_str(), c.record), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), c.folder), 0);
    if (!OtherUser::Reaches(dir.Path())) {
      SkipRow(c.what, "user " + std::to_string(OtherUser::kId) + " cannot reach " + dir.Path());
      continue;
    }
    std::vector<string> args = OtherUser::SetprivArgs();
    args.insert(args.end(), {other.Path(ORVAK_BIN), "run.prm"});
    const RunResult r = RunProgram("/usr/bin/setpriv", args, opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, c.warning);
    const string record = ReadFile(dir / "seed.prv");
    const string holds = record == previous                   ? "the previous seed"
                         : record == ReadFile(dir / "out/seed") ? "the run's seed"
                                                                : "another text";
    EXPECT_EQ(holds, c.recorded ? "the run's seed" : "the previous seed");
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::set<string>{"out", "run.prm", "seed.lck", "seed.prv"}));
  }
}
