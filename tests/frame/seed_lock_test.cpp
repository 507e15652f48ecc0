// The lock "seed.lck" of clock-seeded runs, between whole processes: runs started together in
// one working folder all get seeds of their own, a waiter waits while the holder lives, and a
// run killed while it holds or waits for the lock leaves nothing that stops the next run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using std::string;

namespace {

string Quoted(const string& path) { return "'" + path + "'"; }

// Waits for the clock's next second, so that what follows starts early in a second.
std::time_t NextSecond() {
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start) usleep(1000);
  return std::time(nullptr);
}

// "seed.prv" as a run seeded from the clock at `time` writes it: the generator's initial state
// for that seed, eight words to a line.
string ClockSeedFile(std::uint32_t time) {
  std::uint32_t w = time;
  string text = "State vector for MT19937:\n";
  char buf[16];
  for (int i = 0; i < 624; ++i) {
    if (i > 0) w = 1812433253u * (w ^ (w >> 30)) + static_cast<std::uint32_t>(i);
    std::snprintf(buf, sizeof buf, "%12lu", static_cast<unsigned long>(w));
    text += buf;
    text += i % 8 == 7 ? "\n" : " ";
  }
  return text;
}

// The first word of a seed file, which for a clock seed is the time.
unsigned long FirstWord(const string& seedFile) {
  return std::stoul(seedFile.substr(seedFile.find('\n') + 1));
}

// Starts the program on `control` in `dir`, its output thrown away, with SIGINT and SIGTERM
// acting as they do for a run started from a terminal.
pid_t Start(const TempDir& dir, const char* control) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.Path().c_str()) != 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(ORVAK_BIN, ORVAK_BIN, control, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void WaitForLockFile(const TempDir& dir) {
  for (int i = 0; i < 5000 && !FileExists(dir / "seed.lck"); ++i) usleep(1000);
}

}  // namespace

TEST(SeedLock, RunsStartedTogetherAllSeedWithSeedsOfTheirOwn) {
  // Each run holds the lock until its clock seed differs from the one before, so the runs take
  // one second each, one after the other, and the last waits about nine seconds: far beyond a
  // bound of a few seconds, well within the run's.
  const int kRuns = 10;
  TempDir dir;
  string script;
  for (int i = 1; i <= kRuns; ++i) {
    const string n = std::to_string(i);
    dir.Write("r" + n + ".prm", ControlFile(""));
    script += "(" + Quoted(ORVAK_BIN) + " r" + n + ".prm >out" + n + " 2>err" + n +
              "; echo $? >status" + n + ") &\n";
  }
  RunOptions opt;
  opt.WorkDir = dir.Path();
  RunResult all = RunProgram("/bin/sh", {"-c", script + "wait\n"}, opt);
  ASSERT_EQ(all.Status, 0) << all.Err;

  std::set<string> seeds;
  string last;
  for (int i = 1; i <= kRuns; ++i) {
    const string n = std::to_string(i);
    SCOPED_TRACE("run " + n);
    EXPECT_EQ(ReadFile(dir / ("status" + n)), "0\n");
    EXPECT_EQ(ReadFile(dir / ("err" + n)), "");
    const string seed = ReadFile(dir / ("r_r" + n + "/seed"));
    seeds.insert(seed);
    // The first word of a clock seed is the time: "seed.prv" holds the latest.
    if (last.empty() || FirstWord(seed) > FirstWord(last)) last = seed;
  }
  EXPECT_EQ(static_cast<int>(seeds.size()), kRuns);
  EXPECT_EQ(ReadFile(dir / "seed.prv"), last);
  EXPECT_FALSE(FileExists(dir / "seed.lck"));
}

TEST(SeedLock, AWaiterWaitsWhileAnotherProcessHoldsTheLock) {
  // Another process holds the lock for a second; the run must wait for it and then seed, whether
  // the holder removes the file when it lets go (as a run does) or leaves it (as a killed one).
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
    EXPECT_FALSE(FileExists(lock));
  }
}

TEST(SeedLock, ARunKilledWhileItHoldsOrWaitsForTheLockDoesNotStopTheNext) {
  struct Case {
    const char* what;
    int signal;
    bool holds;  // killed while holding the lock; else while waiting for another run's
  };
  const Case cases[] = {
      {"holder, Ctrl-C", SIGINT, true},
      {"holder, SIGTERM", SIGTERM, true},
      {"holder, SIGKILL", SIGKILL, true},
      {"waiter, SIGTERM", SIGTERM, false},
  };
  const std::size_t n = sizeof cases / sizeof cases[0];
  // Every case runs at once, each in a folder of its own. "seed.prv" holds the clock seed of
  // the current second, so a run that takes the lock early in it holds the lock until the next.
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (std::size_t i = 0; i < n; ++i) {
    dirs.push_back(std::make_unique<TempDir>());
    for (const char* name : {"holder.prm", "killed.prm", "next.prm"})
      dirs[i]->Write(name, ControlFile(""));
  }
  const std::time_t now = NextSecond();
  for (const auto& dir : dirs)
    dir->Write("seed.prv", ClockSeedFile(static_cast<std::uint32_t>(now)));

  std::vector<pid_t> holders(n, -1), killed(n, -1);
  for (std::size_t i = 0; i < n; ++i)
    if (!cases[i].holds) holders[i] = Start(*dirs[i], "holder.prm");
  for (std::size_t i = 0; i < n; ++i)
    if (!cases[i].holds) WaitForLockFile(*dirs[i]);
  for (std::size_t i = 0; i < n; ++i) killed[i] = Start(*dirs[i], "killed.prm");
  for (std::size_t i = 0; i < n; ++i) WaitForLockFile(*dirs[i]);
  usleep(200000);  // the waiters are at the lock by now; the holders hold it for a while yet
  for (std::size_t i = 0; i < n; ++i) kill(killed[i], cases[i].signal);

  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].what);
    int status = 0;
    ASSERT_EQ(waitpid(killed[i], &status, 0), killed[i]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].signal) << status;
    if (cases[i].holds) {
      EXPECT_TRUE(FileExists(*dirs[i] / "seed.lck"));  // the killed holder's file stays behind
    } else {
      ASSERT_EQ(waitpid(holders[i], &status, 0), holders[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }

  // Then a run in each folder, all at once.
  string script;
  for (const auto& dir : dirs)
    script += "(cd " + Quoted(dir->Path()) + " && " + Quoted(ORVAK_BIN) +
              " next.prm >next.out 2>next.err; echo $? >next) &\n";
  RunResult all = RunProgram("/bin/sh", {"-c", script + "wait\n"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].what);
    const TempDir& dir = *dirs[i];
    EXPECT_EQ(ReadFile(dir / "next"), "0\n");
    EXPECT_EQ(ReadFile(dir / "next.err"), "");
    EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "r_next/seed"));
    EXPECT_FALSE(FileExists(dir / "seed.lck"));
  }
}
