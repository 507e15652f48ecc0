// A run whose output folder is renamed while it runs keeps writing into that folder under its
// new name: a second run started meanwhile into a new folder of the old name gets exactly its own
// files there, and the first run stops at its next lock check.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::EndsWith;
using frame_test::FolderNames;
using std::string;

namespace {

// Every file of a folder with its content.
std::map<string, string> Contents(const string& folder) {
  std::map<string, string> files;
  for (const string& name : FolderNames(folder)) files[name] = ReadFile(folder + "/" + name);
  return files;
}

// The names of the files that `after` adds, drops or changes against `before`.
std::set<string> Changed(const std::map<string, string>& before,
                         const std::map<string, string>& after) {
  std::set<string> names;
  for (const auto& f : before)
    if (!after.count(f.first) || after.at(f.first) != f.second) names.insert(f.first);
  for (const auto& f : after)
    if (!before.count(f.first)) names.insert(f.first);
  return names;
}

// Population p2 writes a data file; it runs after p1, whose evaluation (the first run's hook)
// comes before p2's files are opened.
const string kPopulations = string(frame_test::kPopulation) +
                            "  ebv_est = external_bv \"sh hook.sh bv\";\n  sd = ebv;\n"
                            "end_pop;\n"
                            "begin_pop = \"p2\";\n" +
                            frame_test::kPopulation +
                            "  begin_popoutput;\n    data;\n  end_popoutput;\n";

// The second run: the same files without the hooks.
const string kPlainPopulations = string(frame_test::kPopulation) + "end_pop;\n" +
                                 "begin_pop = \"p2\";\n" + frame_test::kPopulation +
                                 "  begin_popoutput;\n    data;\n  end_popoutput;\n";

// Called by the first run's evaluation ("bv") and user command ("system"). The call named in
// "hold" notes "held" and waits (at most a minute) for "go"; the user command moves "later" to
// "hold", which makes the next replicate's call wait.
const char kHook[] =
    "if [ -e hold ] && [ \"$(cat hold)\" = \"$1\" ]; then\n"
    "  rm hold; touch held\n"
    "  i=0; while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
    "fi\n"
    "if [ \"$1\" = system ] && [ -e later ]; then mv later hold; fi\n"
    "if [ \"$1\" = bv ]; then echo 'ID EBV' > my_bv.txt; fi\n";

// Answers "y" to the question about the output folder once the question was asked and the test
// let it go on.
const char kAnswerWhenLetGo[] =
    "(i=0; until grep -q 'Remove its contents' first.err 2>/dev/null || [ $i -ge 1200 ]; do\n"
    " sleep 0.05; i=$((i+1)); done; touch held\n"
    " i=0; while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; echo y) | "
    "\"$0\" first.prm 2> first.err\n"
    "status=$?; cat first.err >&2; exit $status\n";

bool WaitFor(const string& path) {
  for (int i = 0; i < 1200 && !FileExists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return FileExists(path);
}

}  // namespace

TEST(RenamedFolder, ARunWhoseFolderWasRenamedNeverWritesIntoTheNextRunsFolder) {
  struct Case {
    const char* what;
    int nrep;
    string output;  // run-wide output statements of both runs
    const char* hold;   // the hook call that waits: "hold" at the start
    const char* later;  // the same from the second replicate on: "later" at the start
    bool asks;          // the first run finds its folder full and asks whether to clear it
    string ownFile;     // a file the first run writes after the rename, in its renamed folder,
    string ownText;     // with this text
  };
  const Case cases[] = {
      {"the clearing, the report, the seed and the control file's copy after the question", 1,
       "", nullptr, nullptr, true, "report.txt", "first.prm"},
      {"a replicate's file opened after the rename", 1, "", "bv", nullptr, false,
       "p2_data_001.txt", "Progeny"},
      {"a file of all replicates appended to after the rename", 2, "attach_rep;\n", nullptr,
       "bv", false, "p2_data.txt", "Replicate   2"},
      {"the statistics over replicates", 2, "", nullptr, "system", false, "stat_rep.txt",
       "No. replicates: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const string nrep = "nrep = " + std::to_string(c.nrep) + ";\n";
    string first = ControlFile("system = \"sh hook.sh system\";\n",
                               c.output + "output_folder = \"out\";\n", kPopulations);
    string second = ControlFile("", c.output + "output_folder = \"out\";\n", kPlainPopulations);
    first.replace(first.find("nrep = 1;\n"), 10, nrep);
    second.replace(second.find("nrep = 1;\n"), 10, nrep);
    dir.Write("first.prm", first);
    dir.Write("second.prm", second);
    dir.Write("hook.sh", kHook);
    if (c.hold) dir.Write("hold", c.hold);
    if (c.later) dir.Write("later", c.later);
    if (c.asks) {
      ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
      dir.Write("out/old.txt", "earlier\n");
    }

    RunResult firstRun;
    std::thread running([&] {
      RunOptions opt;
      opt.WorkDir = dir.Path();
      const string script = c.asks ? kAnswerWhenLetGo : "exec \"$0\" -o first.prm";
      firstRun = RunProgram("/bin/sh", {"-c", script, ORVAK_BIN}, opt);
    });
    if (!WaitFor(dir / "held")) {
      dir.Write("go", "");
      running.join();
      FAIL() << "the first run did not reach its hook: " << firstRun.Err;
    }
    ASSERT_EQ(std::rename((dir / "out").c_str(), (dir / "out_ren").c_str()), 0);
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult secondRun = RunOrvak({"-o", "second.prm"}, opt);
    const std::map<string, string> secondFiles = Contents(dir / "out");
    dir.Write("go", "");
    running.join();

    EXPECT_EQ(secondRun.Status, 0) << secondRun.Err;
    EXPECT_EQ(secondFiles.count("second.prm"), 1u);
    EXPECT_EQ(Changed(secondFiles, Contents(dir / "out")), std::set<string>());
    EXPECT_EQ(firstRun.Status, 1) << firstRun.Out;
    EXPECT_TRUE(EndsWith(firstRun.Err,
                         "Error - The output folder [out/] was removed or replaced while this run "
                         "held it; another run may have written into the folder. Do not remove "
                         "the lock files or the output folders of running runs.\nAborted.\n"))
        << firstRun.Err;
    // The first run's files went into its own folder, which it left without its lock.
    const std::set<string> own = FolderNames(dir / "out_ren");
    EXPECT_EQ(own.count(c.ownFile), 1u);
    if (own.count(c.ownFile)) {
      EXPECT_NE(ReadFile(dir / ("out_ren/" + c.ownFile)).find(c.ownText), string::npos);
    }
    EXPECT_EQ(own.count("first.prm"), 1u);
    EXPECT_EQ(own.count("old.txt"), 0u);
    EXPECT_EQ(own.count("run.lck"), 0u);
  }
}
