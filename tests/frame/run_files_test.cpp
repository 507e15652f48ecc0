// The files a run leaves in its output folder and in the working folder, when it completes and
// when it is killed, and the mode of the folders it makes, as the manual's table of files lists
// them.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::EndsWith;
using frame_test::FileMode;
using frame_test::FolderNames;
using std::string;

TEST(RunFiles, WhatACompletedAndAKilledRunLeave) {
  // Two replicates of a clock-seeded run; the user command of the second has
  // the run killed or not.
  struct Case {
    const char* what;
    string command;
    int status;
    std::set<string> out;  // the output folder's files
    string reportEnd;
  };
  const std::set<string> results = {"run.prm",  "pedigree_001.txt", "pedigree_002.txt",
                                    "report.txt", "seed"};
  std::set<string> completed = results, killed = results;
  completed.insert("stat_rep.txt");
  killed.insert("run.lck");
  TempDir scripts;
  const Case cases[] = {
      {"completed", "touch again", 0, completed, "Completed normally.\n"},
      {"killed in its second replicate",
       "test -e again && " + frame_test::KillMeCommand(scripts) + " || touch again", 128 + 9,
       killed, "\nReplicate   2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    string prm = ControlFile("system = \"" + c.command + "\";\n",
                             "output_folder = \"out/sub\";\n");
    prm.replace(prm.find("nrep = 1;"), 9, "nrep = 2;");
    dir.Write("run.prm", prm);
    RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.KillWhenMade = frame_test::kKillMe;
    const RunResult r = RunOrvak({"run.prm"}, opt);
    EXPECT_EQ(r.Status, c.status) << r.Err;
    EXPECT_EQ(FolderNames(dir / "out/sub"), c.out);
    EXPECT_EQ(FolderNames(dir / "out"), std::set<string>{"sub"});
    EXPECT_EQ(FileMode(dir / "out"), 0700);
    EXPECT_EQ(FileMode(dir / "out/sub"), 0700);
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::set<string>{"again", "out", "run.prm", "seed.lck", "seed.prv"}));
    const string report = ReadFile(dir / "out/sub/report.txt");
    EXPECT_TRUE(EndsWith(report, c.reportEnd)) << report;
    EXPECT_EQ(report.find("Completed") == string::npos, c.status != 0);
  }
}
