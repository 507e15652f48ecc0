// The files a clock-seeded run keeps in the working folder: "seed.prv" is replaced through a
// temporary file of a name no user gives a file, and only stale temporaries of exactly that
// form are ever removed; "seed.lck" is opened as the other lock files are, never through a
// symbolic link.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FolderNames;
using frame_test::RunIn;
using std::string;

TEST(SeedTemporaries, OnlyTheProgramsOwnStaleTemporariesGoAndSeedLckIsNeverFollowed) {
  struct Case {
    const char* what;
    std::function<int(const TempDir&)> make;  // before the run, beside "seed.prv"
    std::map<string, string> kept;             // files (path: content) the run leaves as they are
    std::set<string> gone;                     // files the run removes
    string refusal;                            // the run's message; empty when it completes
  };
  const string user = "a file of the user's\n";
  const std::map<string, string> users = {
      {"seed.prv.backup", user}, {"seed.prv.run007", user}, {"seed.prv.ABC123", user},
      {"seed.prv.XXXXXX", user}, {".seed.prv.orvak-Ab12C", user},
      {"seed.prv.orvak-Ab12Cd", user}, {".seed.prv.orvak-Ab12Cd.old", user}};
  const auto writeAll = [](const std::map<string, string>& files) {
    return [files](const TempDir& d) {
      for (const auto& f : files) d.Write(f.first, f.second);
      return 0;
    };
  };
  const string notRegular =
      "Error - Could not open [seed.lck]; it is not a regular file\nAborted.\n";
  const Case cases[] = {
      {"files of the user's named like temporaries", writeAll(users), users, {}, ""},
      {"a stale temporary of the program's own form",
       writeAll({{".seed.prv.orvak-Ab12Cd", "half a state"}}), {}, {".seed.prv.orvak-Ab12Cd"},
       ""},
      // The temporary goes beside the file the link leads to, and so does the cleaning.
      {"seed.prv a link, with files of the user's beside its file",
       [&](const TempDir& d) {
         if (mkdir((d / "kept").c_str(), 0700) != 0) return -1;
         d.Write("kept/seed.prv", SeedText(7));
         d.Write("kept/seed.prv.backup", user);
         d.Write("kept/.seed.prv.orvak-Zz99zz", "half a state");
         return symlink("kept/seed.prv", (d / "seed.prv").c_str());
       },
       {{"kept/seed.prv.backup", user}}, {"kept/.seed.prv.orvak-Zz99zz"}, ""},
      {"seed.lck a dangling link",
       [](const TempDir& d) { return symlink("made.lck", (d / "seed.lck").c_str()); }, {},
       {"made.lck"}, notRegular},
      {"seed.lck a link to a regular file",
       [&](const TempDir& d) {
         d.Write("x.lck", user);
         return symlink("x.lck", (d / "seed.lck").c_str());
       },
       {{"x.lck", user}}, {}, notRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("run.prm", ControlFile("", "output_folder = \"out\";\n"));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    dir.Write("out/report.txt", "earlier report\n");
    ASSERT_EQ(c.make(dir), 0);
    const RunResult r = RunIn(dir, {"-o", "run.prm"});
    for (const auto& f : c.kept) EXPECT_EQ(ReadFile(dir / f.first), f.second) << f.first;
    for (const string& name : c.gone) EXPECT_FALSE(FileExists(dir / name)) << name;
    if (!c.refusal.empty()) {
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err, c.refusal);
      EXPECT_EQ(FolderNames(dir / "out"), std::set<string>{"report.txt"});
      EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
      continue;
    }
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "out/seed"));
  }
}
