// One run per output folder: a run holds its folder's lock from its preparation to its end; a
// second run into that folder is refused and removes nothing; the lock goes with its process and
// with no other; a lock file that is not a regular file is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FolderNames;
using std::string;

namespace {

// Runs with "-o" on `control` in `dir`; a command of frame_test::KillMeCommand has the run
// killed.
RunResult RunIn(const TempDir& dir, const string& control) {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 60;
  opt.KillWhenMade = frame_test::kKillMe;
  return RunOrvak({"-o", control}, opt);
}

bool WaitFor(const string& path) {
  for (int i = 0; i < 600; ++i) {
    if (FileExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

TEST(FolderLock, SecondRunIntoABusyFolderIsRefusedAndRemovesNothing) {
  // The first run finds its folder empty, or full of an earlier run's and the user's files,
  // which "-o" clears around the lock it has just taken.
  struct Case {
    const char* what;
    std::vector<string> earlier;  // files in the output folder before the first run
  };
  const Case cases[] = {
      {"an empty folder", {}},
      {"a folder with earlier results", {"pedigree_001.txt", "report.txt", "notes.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    for (const string& f : c.earlier) dir.Write("out/" + f, "earlier\n");
    // The first run's command waits after its replicate (for at most 10 s) until "go" exists.
    dir.Write("wait.sh",
              "touch started\ni=0\nwhile [ ! -e go ] && [ $i -lt 200 ]; do sleep 0.05; "
              "i=$((i+1)); done\n");
    dir.Write("first.prm",
              ControlFile("system = \"sh wait.sh\";\n", "output_folder = \"out\";\n"));
    dir.Write("second.prm", ControlFile("", "output_folder = \"out\";\n"));
    RunResult first;
    std::thread running([&] { first = RunIn(dir, "first.prm"); });
    if (!WaitFor(dir / "started")) {
      running.join();
      FAIL() << "the first run did not reach its command: " << first.Err;
    }
    const std::set<string> before = FolderNames(dir / "out");
    EXPECT_EQ(before.count("run.lck"), 1u);  // the clearing kept the run's own lock
    const string report = ReadFile(dir / "out/report.txt");

    RunResult second = RunIn(dir, "second.prm");
    EXPECT_EQ(second.Status, 1);
    const string refusal =
        "Error - Output destination [out/] is in use by another run; wait until it ends or "
        "choose another output folder.\n";
    EXPECT_EQ(second.Err, refusal);
    EXPECT_EQ(second.Out.find("Removing"), string::npos);
    EXPECT_EQ(FolderNames(dir / "out"), before);
    EXPECT_EQ(ReadFile(dir / "out/report.txt"), report);

    dir.Write("go", "");
    running.join();
    EXPECT_EQ(first.Status, 0) << first.Err;
    EXPECT_NE(first.Out.find("Completed normally.\n"), string::npos);
    // The lock file goes with the run; the folder holds the results only.
    EXPECT_EQ(FolderNames(dir / "out"),
              (std::set<string>{"first.prm", "pedigree_001.txt", "report.txt", "seed"}));

    // Free again: the second run now takes the folder.
    second = RunIn(dir, "second.prm");
    EXPECT_EQ(second.Status, 0) << second.Err;
    EXPECT_EQ(FolderNames(dir / "out"),
              (std::set<string>{"second.prm", "pedigree_001.txt", "report.txt", "seed"}));
  }
}

TEST(FolderLock, LockOfAKilledRunDoesNotBlockTheNext) {
  TempDir dir, scripts;
  // The command has the run killed while it holds the lock; its lock file stays behind.
  dir.Write("killed.prm", ControlFile("system = \"" + frame_test::KillMeCommand(scripts) + "\";\n",
                                      "output_folder = \"out\";\n"));
  dir.Write("next.prm", ControlFile("", "output_folder = \"out\";\n"));
  RunResult killed = RunIn(dir, "killed.prm");
  ASSERT_EQ(killed.Status, 128 + 9);
  ASSERT_TRUE(FileExists(dir / "out/run.lck"));

  // Without "-o" the leftover lock file alone does not make the folder count as not empty...
  for (const string& f : FolderNames(dir / "out")) {
    if (f != "run.lck") {
      ASSERT_EQ(unlink((dir / ("out/" + f)).c_str()), 0);
    }
  }
  RunOptions opt;
  opt.WorkDir = dir.Path();
  RunResult next = RunOrvak({"next.prm"}, opt);
  EXPECT_EQ(next.Status, 0) << next.Err;
  EXPECT_EQ(next.Err.find("not empty"), string::npos);
  // ...and it is gone with the run that took it over.
  EXPECT_EQ(FolderNames(dir / "out"),
            (std::set<string>{"next.prm", "pedigree_001.txt", "report.txt", "seed"}));
}

TEST(FolderLock, ALockFileThatIsNotARegularFileIsRefusedBeforeTheFolderIsTouched) {
  // Such a "run.lck" cannot be locked as a file, so it would let two runs into the folder.
  struct Case {
    const char* what;
    std::function<int(const string&)> make;
  };
  const Case cases[] = {
      {"a folder", [](const string& p) { return mkdir(p.c_str(), 0700); }},
      {"a link to a file", [](const string& p) { return symlink("../target", p.c_str()); }},
      {"a dangling link", [](const string& p) { return symlink("gone", p.c_str()); }},
      {"a FIFO", [](const string& p) { return mkfifo(p.c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    dir.Write("target", "");
    dir.Write("out/report.txt", "earlier report\n");
    ASSERT_EQ(c.make(dir / "out/run.lck"), 0);
    dir.Write("run.prm", ControlFile("", "output_folder = \"out\";\n"));
    const std::set<string> before = FolderNames(dir / "out");
    RunResult r = RunIn(dir, "run.prm");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "Error - The lock [out/run.lck] of the output folder is not a regular file; "
              "remove it or choose another output folder.\n");
    EXPECT_EQ(r.Out.find("Removing"), string::npos);
    EXPECT_EQ(FolderNames(dir / "out"), before);
    EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
  }
}

TEST(FolderLock, AProcessLeftRunningByTheCommandDoesNotHoldTheFolder) {
  // The command starts a process in the background that outlives the run, and the run is then
  // killed, leaving its lock file. The lock must not have passed to that process, or the next
  // run into the folder would be refused while it lives.
  TempDir dir, scripts;
  dir.Write("first.prm", ControlFile("system = \"sleep 5 </dev/null >/dev/null 2>&1 & " +
                                         frame_test::KillMeCommand(scripts) + "\";\n",
                                     "output_folder = \"out\";\n"));
  dir.Write("second.prm", ControlFile("", "output_folder = \"out\";\n"));
  const auto start = std::chrono::steady_clock::now();
  RunResult first = RunIn(dir, "first.prm");
  ASSERT_EQ(first.Status, 128 + 9);
  ASSERT_TRUE(FileExists(dir / "out/run.lck"));
  RunResult second = RunIn(dir, "second.prm");
  // Only meaningful while the background process still lives.
  ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(second.Status, 0) << second.Err;
  EXPECT_EQ(second.Err, "");
}
