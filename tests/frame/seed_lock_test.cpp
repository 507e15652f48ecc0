// Clock seeds between whole processes: runs started together, in one working folder or in
// many, whatever "seed.prv" and "seed.lck" are, all get seeds of their own; a waiter waits while
// another process holds "seed.lck"; a process killed while it holds or waits for the lock leaves
// nothing that stops the next run; file systems whose locks differ from a local disk's.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/device_node.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using std::string;

namespace {

string Quoted(const string& path) { return "'" + path + "'"; }

// Starts the program on `control` in `dir`, its output into a file there, with SIGINT and
// SIGTERM acting as they do for a run started from a terminal. Returns the child's number, or
// -1 (and fails the test) when none could be started: never a number a signal may not go to.
pid_t Start(const TempDir& dir, const char* control) {
  const pid_t pid = fork();
  if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  if (pid == 0) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const int in = open((dir / "console.in").c_str(), O_RDONLY | O_CREAT, 0600);
    const int out = open((dir / "console.out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0 || chdir(dir.Path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(ORVAK_BIN, ORVAK_BIN, control, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A child process that holds "seed.lck" of `dir` until it is killed. Returns its number, or -1
// (and fails the test) when it could not be started or could not take the lock.
pid_t HoldLock(const TempDir& dir) {
  const string lock = dir / "seed.lck", held = dir / "held";
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
    close(open(held.c_str(), O_WRONLY | O_CREAT, 0600));
    for (;;) pause();
  }
  while (!FileExists(held)) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ADD_FAILURE() << "the lock's holder ended before it held the lock";
      return -1;
    }
    usleep(1000);
  }
  return pid;
}

// Signals and reaps a child of this process; -1 (none started) is signalled nothing.
void KillAndWait(pid_t pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

TEST(SeedLock, RunsStartedTogetherAllGetSeedsOfTheirOwn) {
  // Eight runs started at once, in one working folder or each in its own (a job array), with a
  // "seed.prv" that cannot be written (so that it sets no two runs apart), and with "seed.lck"
  // removed while they wait for it and take it. Every run completes, with the warning its
  // "seed.prv" asks for, and no two share a seed.
  struct Case {
    const char* what;
    bool ownFolders;                        // each run in a folder of its own
    std::function<int(const string&)> prv;  // makes "seed.prv" at the path given; null: none
    string warning;                         // each run's standard error
    bool otherUser = false;                 // "seed.prv" belongs to another user than the runs'
    bool removeLock = false;                // "seed.lck" is removed while the runs wait for it
  };
  const string unwritable = "Warning - Couldn't open [seed.prv] for writing; ";
  const Case cases[] = {
      {"one folder", false, nullptr, ""},
      {"a folder each", true, nullptr, ""},
      {"seed.prv a folder", false,
       [](const string& p) { return mkdir(p.c_str(), 0700); },
       unwritable + "Is a directory.\n"},
      {"seed.prv a read-only file of another user", false,
       [](const string& p) {
         WriteFile(p, "");
         return chmod(p.c_str(), 0444);
       },
       unwritable + "Permission denied.\n", true},
      {"seed.prv a FIFO", false,
       [](const string& p) { return mkfifo(p.c_str(), 0600); },
       unwritable + "not a regular file.\n"},
      // A node of the test's own (a FIFO where no device can be made) beside it.
      {"seed.prv a link to a device node", false,
       [](const string& p) {
         if (MakeDeviceOrFifo(p + ".node", Device::Null) != 0) return -1;
         return symlink("seed.prv.node", p.c_str());
       },
       unwritable + "not a regular file.\n"},
      {"seed.prv a dangling link", false,
       [](const string& p) { return symlink("gone/seed.prv", p.c_str()); },
       unwritable + "No such file or directory.\n"},
      {"seed.lck removed while the runs wait", false, nullptr, "", false, true},
  };
  const int kRuns = 8;
  // The superuser may write any file: a file of another user binds only a run of another user.
  const bool superuser = geteuid() == 0;
  const OtherUser other({ORVAK_BIN});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    string launch = Quoted(ORVAK_BIN);
    if (c.otherUser && superuser) {
      if (!other.Ready()) {
        SkipRow(c.what, other.WhyNot());
        continue;
      }
      launch = OtherUser::Prefix() + Quoted(other.Path(ORVAK_BIN));
    }
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);

    std::vector<string> folders;
    for (int i = 0; i < kRuns; ++i) {
      const string folder = c.ownFolders ? dir / ("job" + std::to_string(i)) : dir.Path();
      if (c.ownFolders) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
      }
      if ((i == 0 || c.ownFolders) && c.prv) {
        ASSERT_EQ(c.prv(folder + "/seed.prv"), 0);
      }
      WriteFile(folder + "/r" + std::to_string(i) + ".prm", ControlFile(""));
      folders.push_back(folder);
    }
    const pid_t holder = c.removeLock ? HoldLock(dir) : -1;
    if (c.removeLock) {
      ASSERT_GT(holder, 0);
    }

    string script;
    for (int i = 0; i < kRuns; ++i) {
      const string n = std::to_string(i);
      script += "(cd " + Quoted(folders[i]) + " && " + launch + " r" + n + ".prm >" +
                Quoted(dir / ("out" + n)) + " 2>" + Quoted(dir / ("err" + n)) + "; echo $? >" +
                Quoted(dir / ("status" + n)) + ") &\n";
    }
    // The runs queue at the holder's lock; the file is removed, its holder ends, and the file
    // is removed again and again while the runs take their seeds.
    if (c.removeLock)
      script += "sleep 0.5\nrm seed.lck\nkill -9 " + std::to_string(holder) +
                "\nfor i in 1 2 3 4 5 6 7 8 9 10; do sleep 0.2; rm -f seed.lck; done\n";
    RunOptions opt;
    opt.WorkDir = dir.Path();
    RunResult all = RunProgram("/bin/sh", {"-c", script + "wait\n"}, opt);
    if (holder > 0) waitpid(holder, nullptr, 0);
    ASSERT_EQ(all.Status, 0) << all.Err;

    std::set<string> seeds;
    for (int i = 0; i < kRuns; ++i) {
      const string n = std::to_string(i);
      SCOPED_TRACE("run " + n);
      EXPECT_EQ(ReadFile(dir / ("status" + n)), "0\n");
      EXPECT_EQ(ReadFile(dir / ("err" + n)), c.warning);
      const string seed = ReadFile(folders[i] + "/r_r" + n + "/seed");
      EXPECT_EQ(seed.substr(0, 26), "State vector for MT19937:\n");
      seeds.insert(seed);
      // Each folder's "seed.prv" records the last clock seed taken there.
      if (c.ownFolders && !c.prv) {
        EXPECT_EQ(ReadFile(folders[i] + "/seed.prv"), seed);
      }
    }
    EXPECT_EQ(static_cast<int>(seeds.size()), kRuns);
    // What a link leads to is left as it is.
    if (FileExists(dir / "seed.prv.node")) {
      EXPECT_TRUE(IsDeviceOrFifo(dir / "seed.prv.node"));
    }
    if (!c.ownFolders && !c.prv) {
      EXPECT_EQ(seeds.count(ReadFile(dir / "seed.prv")), 1u);
    }
  }
}

TEST(SeedLock, AWaiterWaitsWhileAnotherProcessHoldsTheLock) {
  // Another process holds the lock for a second; the run must wait for it and then seed, whether
  // the holder removes the file when it lets go or leaves it (as a run does).
  for (const bool removes : {true, false}) {
    SCOPED_TRACE(removes ? "the holder removes the lock file" : "the holder leaves the file");
    TempDir dir;
    dir.Write("run.prm", ControlFile(""));
    const string lock = dir / "seed.lck", held = dir / "held";
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
      close(open(held.c_str(), O_WRONLY | O_CREAT, 0600));
      usleep(1000000);
      if (removes) unlink(lock.c_str());
      _exit(0);
    }
    while (!FileExists(held)) usleep(1000);
    const auto start = std::chrono::steady_clock::now();
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunOrvak({"run.prm"}, opt);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(r.Out.find("Seed for random number generator : from current system time\n"),
              string::npos);
    EXPECT_GE(waited, 0.8);
    EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "r_run/seed"));
  }
}

TEST(SeedLock, AProcessKilledWhileItHoldsOrWaitsForTheLockDoesNotStopTheNext) {
  // A holder killed outright leaves its file, unlocked; a run killed while it waits leaves
  // nothing. Either way the next run seeds at once.
  struct Case {
    const char* what;
    int signal;
    bool waiterKilled;  // a run killed while it waits; else the holder is killed
  };
  const Case cases[] = {
      {"holder, SIGKILL", SIGKILL, false},
      {"waiting run, Ctrl-C", SIGINT, true},
      {"waiting run, SIGTERM", SIGTERM, true},
      {"waiting run, SIGKILL", SIGKILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* name : {"killed.prm", "next.prm"}) dir.Write(name, ControlFile(""));
    const pid_t holder = HoldLock(dir);
    ASSERT_GT(holder, 0);
    if (c.waiterKilled) {
      const pid_t waiter = Start(dir, "killed.prm");
      if (waiter <= 0) KillAndWait(holder, SIGKILL);
      ASSERT_GT(waiter, 0);
      usleep(300000);  // at the lock by now
      int status = 0;
      kill(waiter, c.signal);
      ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      KillAndWait(holder, SIGTERM);
    } else {
      KillAndWait(holder, c.signal);
    }
    ASSERT_TRUE(FileExists(dir / "seed.lck"));

    RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.TimeoutSeconds = 30;
    const RunResult next = RunOrvak({"next.prm"}, opt);
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(next.Err, "");
    EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "r_next/seed"));
  }
}

TEST(SeedLock, FileSystemsWithOtherLocks) {
  // Runs into a folder whose file system is stood for by a preloaded flock: a network file
  // system locks only files open for writing, which "seed.lck" is; one without locks lets the
  // run go on, saying that neither the seed nor the output folder is locked.
  struct Case {
    const char* what;
    const char* flock;  // ORVAK_TEST_FLOCK
    std::vector<string> warnings;  // on standard error in this order, each in the report
  };
  const Case cases[] = {
      {"network file system", "nfs", {}},
      {"no locks", "none",
       {"Warning - The output folder is not locked: [r_run/run.lck] could not be locked (No "
        "locks available). Make sure that no other run writes into this folder.\n",
        "Warning - The lock [seed.lck] is not available on this file system (No locks "
        "available); the clock seed was taken without it.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("run.prm", ControlFile(""));
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunProgram(
        "/usr/bin/env", {"LD_PRELOAD=" ORVAK_FLOCK_SHIM, string("ORVAK_TEST_FLOCK=") + c.flock,
                         PreloadAsanOptions(), ORVAK_BIN, "run.prm"},
        opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    string err;
    for (const string& w : c.warnings) err += w;
    EXPECT_EQ(r.Err, err);
    const string report = ReadFile(dir / "r_run/report.txt");
    for (const string& w : c.warnings)
      EXPECT_NE(report.find(w.substr(10)), string::npos) << report;  // without "Warning - "
    const char* completed =
        c.warnings.empty() ? "Completed normally.\n" : "Completed (2 warnings!).\n";
    EXPECT_NE(r.Out.find(completed), string::npos);
    EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "r_run/seed"));
  }
}
