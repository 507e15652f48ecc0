// Which folders of an output path the user must be allowed to write: only those in which the run
// makes something (a missing folder, its files), as the system answers; never the folders the
// path passes through, such as a read-only parent owned by another user.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FileMode;
using std::string;

namespace {

// The superuser writes everywhere: a run of the superuser runs as this user instead.
constexpr uid_t kOtherUser = OtherUser::kId;

bool AsOtherUser() { return geteuid() == 0; }

// Runs `args` in `workDir` as the user the test stands for: the test's own user, or for the
// superuser the other user.
RunResult RunAsUser(const std::vector<string>& args, const string& workDir) {
  RunOptions opt;
  opt.WorkDir = workDir;
  opt.TimeoutSeconds = 60;
  if (!AsOtherUser()) return RunProgram(args[0], {args.begin() + 1, args.end()}, opt);
  std::vector<string> all = OtherUser::SetprivArgs();
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/setpriv", all, opt);
}

// Makes the folder `path` with `mode`, owned by the user the run stands for (`own`) or by the
// test (else; for a test that is not run by the superuser the two are one user).
void MakeFolder(const string& path, mode_t mode, bool own) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  if (own && AsOtherUser()) {
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
  }
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

}  // namespace

TEST(FolderPermission, OnlyTheFoldersWhereTheRunMakesSomethingMustBeWritable) {
  // Under the temporary folder ("t", 0755): "ro" a read-only folder of another user (0555), and
  // "theirs" a folder of another user that only its owner may write (0755; for a test that is
  // not run by the superuser a read-only folder of its own, 0555). The run works in "wd".
  struct Case {
    const char* what;
    string wd;            // the working folder under t, the user's own
    string folder;        // output_folder ("T/" stands for t's absolute path)
    string made;          // folders under t made before the run, the user's own
    string err;           // the refusal ("T/" as above); empty: the run completes
  };
  const Case cases[] = {
      {"an absolute path through a read-only parent to an existing folder", "ro/home",
       "T/ro/home/out", "ro/home/out", ""},
      {"../wd/out under a read-only parent", "ro/wd", "../wd/out", "", ""},
      {"a folder to make in a folder the user may not write", "wd", "../theirs/new/out", "",
       "Error - Do not have permission to create files in [../theirs]\n"},
      {"an output folder the user may not write", "wd", "T/theirs", "",
       "Error - Do not have permission to create files in [T/theirs]\n"},
  };
  // The program as the other user reaches it: itself, or a copy.
  const OtherUser other({ORVAK_BIN});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const string t = dir / "t";
    ASSERT_EQ(mkdir(t.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    if (AsOtherUser() && !other.Ready()) GTEST_SKIP() << other.WhyNot();
    const string bin = AsOtherUser() ? other.Path(ORVAK_BIN) : string(ORVAK_BIN);
    MakeFolder(t + "/ro", 0700, false);
    MakeFolder(t + "/theirs", AsOtherUser() ? 0755 : 0555, false);
    MakeFolder(t + "/" + c.wd, 0755, true);
    if (!c.made.empty()) MakeFolder(t + "/" + c.made, 0700, true);
    ASSERT_EQ(chmod((t + "/ro").c_str(), 0555), 0);
    auto expand = [&t](string s) {
      for (std::size_t at = 0; (at = s.find("T/", at)) != string::npos; at += t.size())
        s.replace(at, 1, t);
      return s;
    };
    const string wd = t + "/" + c.wd;
    if (AsOtherUser() && RunAsUser({"/bin/sh", "-c", "test -x \"$0\" && test -w .", bin}, wd)
                                 .Status != 0) {
      GTEST_SKIP() << "user " << kOtherUser << " cannot reach " << wd
                   << " (set TMPDIR to a folder every user may enter)";
    }
    WriteFile(wd + "/run.prm",
              ControlFile("", "output_folder = \"" + expand(c.folder) + "\";\n"));
    if (AsOtherUser()) {
      ASSERT_EQ(chown((wd + "/run.prm").c_str(), kOtherUser, kOtherUser), 0);
    }

    const RunResult r = RunAsUser({bin, "-o", "run.prm"}, wd);
    const string out = (c.folder[0] == 'T' ? "" : wd + "/") + expand(c.folder);
    if (c.err.empty()) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Err, "");
      EXPECT_TRUE(FileExists(out + "/report.txt"));
      EXPECT_EQ(FileMode(out), 0700);
    } else {
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err, expand(c.err));
      EXPECT_FALSE(FileExists(t + "/theirs/new"));
      EXPECT_FALSE(FileExists(t + "/theirs/report.txt"));
    }
    // The temporary folder can be removed again.
    ASSERT_EQ(chmod((t + "/ro").c_str(), 0755), 0);
    ASSERT_EQ(chmod((t + "/theirs").c_str(), 0755), 0);
  }
}
