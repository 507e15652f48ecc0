// The default output folder name, preparing the folder (creating, refusing, asking, clearing)
// and opening files.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "system/output_folder.h"

using namespace orvak_test;
using std::string;

namespace {

// Runs MyMkTree in a child working in `dir`; the status is 10 + the result and standard output
// ends with the prepared path on its own line.
RunResult MkTree(const string& dir, const string& path, int ask, const string& input = "",
                 const char* keep = nullptr) {
  RunOptions opt;
  opt.WorkDir = dir;
  opt.Input = input;
  return RunInChild(
      [&] {
        IsTerminal = false;
        ErrorTag = "Error";
        char buf[500] = {};
        std::strncpy(buf, path.c_str(), sizeof buf - 1);
        bool ok = MyMkTree(buf, ask, keep);
        std::printf("[%s]\n", buf);
        return 10 + ok;
      },
      opt);
}

const char kQuestion[] =
    "WARNING - Output destination [out/] is not empty.\nRemove its contents (Y/N)?";

}  // namespace

TEST(OutputFolder, DefaultNameIsTheControlFilesBaseName) {
  struct Case {
    const char* file;
    const char* want;
  } cases[] = {{"sim.prm", "r_sim"},       {"dir/sim.prm", "r_sim"}, {"a.b.c", "r_a.b"},
               {"noext", "r_noext"},       {"../x/y.z/run", "r_run"}, {".hidden", "r_"}};
  for (const Case& c : cases) {
    char out[500];
    GetOutPutFolderName(c.file, out);
    EXPECT_STREQ(out, c.want) << c.file;
  }
}

TEST(OutputFolder, PathIsNormalisedAndNewFoldersAreOwnerOnly) {
  struct Case {
    const char* path;
    const char* want;
    int umask;
  } cases[] = {
      {" out//a/ ", "[out/a/]", 022},
      {"\tout/a\n", "[out/a/]", 0},
      {"out", "[out/]", 0777},
      {"deep///er/still", "[deep/er/still/]", 077},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    RunOptions opt;
    opt.WorkDir = dir.Path();
    RunResult r = RunInChild(
        [&] {
          umask(static_cast<mode_t>(c.umask));
          char buf[500] = {};
          std::strcpy(buf, c.path);
          bool ok = MyMkTree(buf, 1);
          std::printf("[%s]", buf);
          return ok ? 0 : 1;
        },
        opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, c.want);
    // every created component has mode 0700 whatever the umask
    string rel = string(c.want).substr(1, std::strlen(c.want) - 3);
    for (std::size_t p = 0; p != string::npos; p = rel.find('/', p + 1)) {
      string comp = dir / rel.substr(0, rel.find('/', p + 1));
      EXPECT_EQ(frame_test::FileMode(comp), 0700) << comp;
    }
  }
}

TEST(OutputFolder, UnusablePathsAreRefused) {
  // Folders the user may not write: FolderPermission.
  TempDir dir;
  WriteFile(dir / "file", "x\n");
  struct Case {
    string path, err;
  } cases[] = {
      {"file/sub", "Error - Output destination [file] exists, but is not a directory!\n"},
      {string(499, 'a'), "Error - The output folder name is too long (at most 498 characters): [" +
                             string(499, 'a') + "]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 20));
    RunResult r = MkTree(dir.Path(), c.path, 0);
    EXPECT_EQ(r.Status, 10);
    EXPECT_EQ(r.Err, c.err);
  }
}

TEST(OutputFolder, WorkingFolderAndItsParentsAreNeverCleared) {
  // The refusal comes before any question of permission, so that every user gets it: the
  // folders are read-only for the one who prepares the output folder (as the superuser, the
  // child takes the other user's ids). Where it can, the child sees the test's folder as "/"
  // (chroot, in a user namespace of its own when not the superuser), so that even a wrong
  // acceptance of "/" could clear nothing of the machine's; every row answers "n" as well.
  TempDir dir;
  const string work = dir / "a/b";
  ASSERT_EQ(mkdir((dir / "a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  WriteFile(dir / "a/mine.txt", "x\n");
  WriteFile(work + "/run.prm", "x\n");
  const bool superuser = geteuid() == 0;
  // In the child: the test's folder as "/", and as the superuser the other user's ids.
  const auto confine = [&] {
    if (!superuser && unshare(CLONE_NEWUSER) != 0) return false;
    if (chroot(dir.Path().c_str()) != 0) return false;
    return !superuser || (setgroups(0, nullptr) == 0 && setgid(OtherUser::kId) == 0 &&
                          setuid(OtherUser::kId) == 0);
  };
  RunOptions opt;
  opt.WorkDir = work;
  const RunResult probe = RunInChild([&] { return confine() ? 0 : 1; }, opt);
  const bool confined = probe.Status == 0;
  const string top = confined ? "" : dir.Path();  // the test's folder as the child sees it
  const std::vector<string> folders = {work, dir / "a", dir.Path()};
  for (const string& folder : folders) ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  for (const string& path : {string("."), string(".."), string("./"), top + "/a/b", top + "/a",
                             string("/")}) {
    SCOPED_TRACE(path);
    if (path == "/" && !confined) {
      SkipRow("/", "the child cannot see the test's folder as \"/\" (no chroot here)");
      continue;
    }
    opt.Input = "n\n";
    const RunResult r = RunInChild(
        [&] {
          if (confined && !confine()) return 2;
          IsTerminal = false;
          ErrorTag = "Error";
          char buf[500] = {};
          std::strncpy(buf, path.c_str(), sizeof buf - 1);
          return 10 + MyMkTree(buf, 1);
        },
        opt);
    EXPECT_EQ(r.Status, 10);
    EXPECT_EQ(r.Err, "Error - Output destination [" + PreparedFolderPath(path.c_str()) +
                         "] is the working directory or one of its parents; its files would be "
                         "removed. Choose another output folder.\n");
  }
  for (const string& folder : folders) ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_TRUE(FileExists(dir / "a/mine.txt"));
  EXPECT_TRUE(FileExists(work + "/run.prm"));
}

TEST(OutputFolder, FolderWithOnlySubfoldersCountsAsEmpty) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "out/sub").c_str(), 0700), 0);
  RunResult r = MkTree(dir.Path(), "out", 1);
  EXPECT_EQ(r.Status, 11);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "[out/]\n");
  EXPECT_TRUE(FileExists(dir / "out/sub"));
}

TEST(OutputFolder, AnswersToTheClearQuestion) {
  struct Case {
    const char* input;
    bool cleared;
  } cases[] = {
      {"y\n", true},       {"Y\n", true},          {"n\n", false},
      {"N\n", false},      {"yes maybe Y\n", true}, {"no\tnah N y\n", false},
      {"", false},         {"  \n", false},         {"yess", false},
      {"yyyyyyyyyyyyyyyyyyyy y", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string("input \"") + c.input + "\"");
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    WriteFile(dir / "out/old.txt", "x\n");
    RunResult r = MkTree(dir.Path(), "out", 1, c.input);
    EXPECT_EQ(r.Status, c.cleared ? 11 : 10);
    EXPECT_EQ(r.Err.find(kQuestion), 0u) << r.Err;
    EXPECT_EQ(r.Err.find(kQuestion, 1), string::npos);  // asked once
    EXPECT_EQ(FileExists(dir / "out/old.txt"), !c.cleared);
  }
}

TEST(OutputFolder, DecliningSaysTheFolderIsLeftAsItIs) {
  // On a terminal the echo of the answer has ended the question's line; otherwise the refusal
  // ends it.
  const string left =
      "Output destination [out/] left as it is; run with -o to clear it without asking.\n";
  struct Case {
    const char* input;
    bool terminal;  // standard input is a terminal
    string err;
  } cases[] = {
      {"n\n", false, string(kQuestion) + "\n" + left},
      {"", false, string(kQuestion) + "\n" + left},
      {"n\n", true, string(kQuestion) + left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string(c.terminal ? "terminal" : "file") + " \"" + c.input + "\"");
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    WriteFile(dir / "out/old.txt", "x\n");
    RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.Input = c.input;
    RunResult r = RunInChild(
        [&] {
          if (c.terminal) {
            // The answer typed on a pseudo-terminal, whose echo goes to its other side.
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
            const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            if (slave < 0 || dup2(slave, 0) < 0) return 2;
            if (write(master, c.input, std::strlen(c.input)) < 0) return 2;
          }
          IsTerminal = false;
          char buf[500] = "out";
          return 10 + MyMkTree(buf, 1);
        },
        opt);
    EXPECT_EQ(r.Status, 10);
    EXPECT_EQ(r.Err, c.err);
    EXPECT_TRUE(FileExists(dir / "out/old.txt"));
  }
}

TEST(OutputFolder, ClearingRemovesFilesAndKeepsSubfoldersAndTheControlFile) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "out/sub").c_str(), 0700), 0);
  WriteFile(dir / "out/sub/inner.txt", "x\n");
  WriteFile(dir / "out/a.txt", "x\n");
  WriteFile(dir / "out/run.prm", "x\n");
  ASSERT_EQ(symlink("a.txt", (dir / "out/link").c_str()), 0);
  RunResult r = MkTree(dir.Path(), "out/", 0, "", "out/run.prm");
  EXPECT_EQ(r.Status, 11);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out.find("Removing...\n"), 0u);
  EXPECT_NE(r.Out.find("\nout/a.txt\n"), string::npos);
  EXPECT_NE(r.Out.find("\"out/sub\" is a directory. Cannot remove it.\n"), string::npos);
  EXPECT_EQ(r.Out.substr(r.Out.size() - 9), "\n\n[out/]\n");
  EXPECT_FALSE(FileExists(dir / "out/a.txt"));
  EXPECT_TRUE(FileExists(dir / "out/sub/inner.txt"));
  EXPECT_TRUE(FileExists(dir / "out/run.prm"));
  struct stat st;
  EXPECT_NE(lstat((dir / "out/link").c_str(), &st), 0);

  // a folder that holds only the control file needs no question
  r = MkTree(dir.Path(), "out", 1, "", "out/run.prm");
  EXPECT_EQ(r.Status, 11);
  EXPECT_EQ(r.Err, "");
}

TEST(FileOpening, MyfopenOpensOrStops) {
  TempDir dir;
  WriteFile(dir / "good.txt", "a\nb\n");
  WriteFile(dir / "nonl.txt", "a\nb");
  WriteFile(dir / "empty.txt", "");
  struct Case {
    const char* path;
    const char* mode;
    int status;
    string err;
  } cases[] = {
      {"good.txt", "r", 0, ""},
      {"empty.txt", "r", 0, ""},
      {"nonl.txt", "w", 0, ""},  // only mode "r" tests the last byte
      {"nonl.txt", "r", 1,
       "Error - Last line of file \"nonl.txt\" ends without a newline.\nAborted.\n"},
      {"missing.txt", "r", 1,
       "Error - Could not open [missing.txt]; No such file or directory\nAborted.\n"},
      {"no/dir/x.txt", "w", 1,
       "Error - Could not open [no/dir/x.txt]; No such file or directory\nAborted.\n"},
      {".", "r", 1, "Error - Could not open [.]; Is a directory\nAborted.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string(c.path) + " " + c.mode);
    WriteFile(dir / "nonl.txt", "a\nb");
    RunOptions opt;
    opt.WorkDir = dir.Path();
    RunResult r = RunInChild(
        [&] {
          IsTerminal = false;
          ErrorTag = "Error";
          FILE* f = Myfopen(c.path, c.mode);
          // a file opened for reading is positioned at its start
          int first = std::fgetc(f);
          std::printf("%d", first);
          return 0;
        },
        opt);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Err, c.err);
    if (c.status == 0 && std::strcmp(c.path, "good.txt") == 0) {
      EXPECT_EQ(r.Out, "97");
    }
  }
}
