// The watcher of the run's external_bv commands is a guard, not trusted: a watcher lost stops
// the exchange, the kills a user types reach what they mean, and nothing of a command outlives
// its run however the run and its job are ended. Each run leads a session of its own, so that
// what a row signals or counts (`pkill -s`, the run's process group, the session's members) is
// the row's alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "external_bv_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "system/process_table.h"
#include "support/stop_text.h"

namespace {

using external_bv_test::Control;
using external_bv_test::EMembersOf;
using external_bv_test::kAnswer;
using external_bv_test::kFindRun;
using external_bv_test::LiveMembers;
using external_bv_test::Ours;
using external_bv_test::PidIn;
using orvak_test::FileExists;
using orvak_test::TempDir;
using Clock = std::chrono::steady_clock;

// A program of the test's started in a session of its own, its output in the folder's "run.out"
// and "run.err". Whatever the row does, nothing of it is left at the row's end.
class CSessionRun {
 public:
  CSessionRun(const std::string& dir, const std::vector<std::string>& args) : dir_(dir) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (chdir(dir.c_str()) != 0 || setsid() < 0) _exit(120);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("run.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(121);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ~CSessionRun() {
    if (pid_ > 0 && !reaped_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // What is left of the session and still works in the row's folder.
    for (int k = 0; k < 50 && pid_ > 0; ++k) {
      bool any = false;
      for (pid_t p : LiveMembers(EMembersOf::Session, pid_))
        any |= external_bv_test::SignalIfOurs(p, SIGKILL, dir_);
      if (!any) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  CSessionRun(const CSessionRun&) = delete;
  CSessionRun& operator=(const CSessionRun&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status (128 + n for signal n), or -1 when it has not ended within `seconds` (it is
  // then killed).
  int Wait(int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The live members of the run's session once they have all ended, within `ms`, or as they
  // are then.
  std::vector<pid_t> Left(int ms) const {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<pid_t> left = LiveMembers(EMembersOf::Session, pid_);
    while (!left.empty() && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = LiveMembers(EMembersOf::Session, pid_);
    }
    return left;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

bool WaitForFile(const std::string& path, int seconds) {
  for (int k = 0; k < seconds * 100; ++k) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The watcher whose number the command wrote into "watcher", once proven the run's: a child of
// the run the test started, named so. 0 otherwise.
pid_t ProvenWatcher(const std::string& dir, pid_t run) {
  const pid_t watcher = PidIn(dir + "/watcher");
  SProcStat p;
  return Ours(watcher, dir) && ReadProcStat(watcher, p) && p.Parent == run &&
                 std::strcmp(p.Name, "bv-watcher") == 0
             ? watcher
             : 0;
}

// The command, run as "<shell> myeval.sh $PPID": the first evaluation answers; the second
// writes the watcher's number, starts a program that writes "late" once the test says "go"
// (after the run's end), writes half its answer, says "ready" and waits. `head` comes first
// (set -m, say).
std::string Evaluation(const std::string& head = "") {
  return head + kFindRun +
         "echo \"$watcher\" > watcher\n"
         "if [ -e first ]; then\n"
         "  (i=0; while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done\n"
         "   [ -e go ] && echo late > late) &\n"
         "  awk 'NR == 1 { print \"ID BV\"; next } NR <= 6 { printf \"%d 1.0\\n\", $1 }' "
         "data.tmp > my_bv.txt\n"
         "  touch ready\n"
         "  sleep 30\n"
         "fi\n"
         "touch first\n" +
         kAnswer;
}

// The text a stop ends the run's standard error with.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const char kCommand[] = "sh myeval.sh $PPID";

std::string LostText(const std::string& command, const std::string& signal) {
  return orvak_test::AbortText("The command [" + command + "] of external_bv lost its watcher, "
                               "which was ended by signal " + signal + "; the command was "
                               "ended and its answer is not used.\n");
}

// The row's folder: the seed, the command's script and the control file that runs it.
void WriteRow(const TempDir& dir, const std::string& script, const std::string& command) {
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("myeval.sh", script);
  dir.Write("r.prm", Control("out", command));
}

// Nothing of the run's session is left a second after its end, and nothing writes later: the
// program the command started in the background writes "late" only when it still runs once
// the test says "go" (or, with `stays`, must). No script signalled what it could not prove.
void ExpectNothingLeft(const CSessionRun& run, const TempDir& dir, bool stays = false) {
  EXPECT_EQ(run.Left(1000), std::vector<pid_t>());
  orvak_test::WriteFile(dir / "go", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(FileExists(dir / "late"), stays);
  EXPECT_FALSE(FileExists(dir / "not-ours"));
}

// A watcher ended without its report, whatever the signal, stops the exchange as a command
// ended by a signal does: the half-written answer is not read, and the message says the
// watcher was lost and by which signal; nothing of the command writes on.
TEST(ExternalBvWatcher, AWatcherLostStopsTheExchange) {
  orvak_test::PlainTags();
  const struct {
    const char* Name;
    int Signal;
    const char* Told;
  } cases[] = {
      {"SIGKILL", SIGKILL, "9 (Killed)"},
      {"SIGUSR1", SIGUSR1, "10 (User defined signal 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteRow(dir, Evaluation(), kCommand);
    CSessionRun run(dir.Path(), {ORVAK_BIN, "r.prm"});
    ASSERT_TRUE(WaitForFile(dir / "ready", 60)) << orvak_test::ReadFile(dir / "run.err");
    const pid_t watcher = ProvenWatcher(dir.Path(), run.Pid());
    ASSERT_GT(watcher, 0) << "no watcher of the run's found";
    kill(watcher, c.Signal);
    EXPECT_EQ(run.Wait(30), 1);
    const std::string err = orvak_test::ReadFile(dir / "run.err");
    EXPECT_TRUE(EndsWith(err, LostText(kCommand, c.Told))) << err;
    EXPECT_EQ(err.find("status -1"), std::string::npos) << err;
    // The founders' answer was read, the half answer was not.
    const std::string out = orvak_test::ReadFile(dir / "run.out");
    EXPECT_NE(out.find(", my_bv "), std::string::npos) << out;
    EXPECT_EQ(out.find(", my_bv ", out.find(", my_bv ") + 1), std::string::npos) << out;
    ExpectNothingLeft(run, dir);
  }
}

// The kills users type reach what they mean: the watcher's name and arguments hold neither the
// program's name nor the command's text, so that a pkill aimed at the program ends the run and,
// through the watcher, its command, and one aimed at the command's script ends the command
// alone, which then stops the run. `-s` keeps each pkill within the row's own session.
TEST(ExternalBvWatcher, TheKillsUsersTypeReachWhatTheyMean) {
  orvak_test::PlainTags();
  if (access("/usr/bin/pkill", X_OK) != 0) GTEST_SKIP() << "pkill is not installed";
  const struct {
    const char* Name;
    const char* Pkill;  // the options and pattern after "pkill -s <session>"
    int Status;
    const char* ErrTail;  // the run's last message; nullptr: none (killed)
  } cases[] = {
      {"pkill -9 orvak", "-9 orvak", 128 + SIGKILL, nullptr},
      {"pkill -9 -f orvak", "-9 -f orvak", 128 + SIGKILL, nullptr},
      {"pkill -KILL -f myeval.sh", "-KILL -f myeval.sh", 1,
       "The command [sh myeval.sh $PPID] of external_bv was ended by signal 9 (Killed); its "
       "answer is not used.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteRow(dir, Evaluation(), kCommand);
    CSessionRun run(dir.Path(), {ORVAK_BIN, "r.prm"});
    ASSERT_TRUE(WaitForFile(dir / "ready", 60)) << orvak_test::ReadFile(dir / "run.err");
    // As ps shows the watcher: its name, and what it watches.
    const pid_t watcher = ProvenWatcher(dir.Path(), run.Pid());
    ASSERT_GT(watcher, 0) << "no watcher of the run's found";
    std::string args = orvak_test::ReadFile("/proc/" + std::to_string(watcher) + "/cmdline");
    std::replace(args.begin(), args.end(), '\0', ' ');
    EXPECT_EQ(args, "bv-watcher --for-run " + std::to_string(run.Pid()) + " ");
    const orvak_test::RunResult k = orvak_test::RunProgram(
        "/bin/sh", {"-c", "pkill -s " + std::to_string(run.Pid()) + " " + c.Pkill});
    EXPECT_EQ(k.Status, 0) << k.Err;
    EXPECT_EQ(run.Wait(30), c.Status);
    if (c.ErrTail) {
      const std::string err = orvak_test::ReadFile(dir / "run.err");
      EXPECT_TRUE(EndsWith(err, orvak_test::AbortText(c.ErrTail))) << err;
    }
    ExpectNothingLeft(run, dir);
  }
}

// Nothing of the command outlives its run, however the run and its job end: the watcher killed
// alone (the run ends what it left), SIGKILL to the run's whole process group with a script
// whose jobs lead process groups of their own (set -m), a timeout that kills with SIGKILL. A
// command that leaves the session itself (exec setsid) is ended with the run; the programs it
// starts stay, as after setsid.
TEST(ExternalBvWatcher, NothingOfTheCommandOutlivesItsRun) {
  orvak_test::PlainTags();
  enum class EEnd { KillWatcher, KillGroup, Timeout, KillRun };
  const struct {
    const char* Name;
    std::string Script;   // myeval.sh
    std::string Command;  // the external_bv command
    EEnd End;
    int Status;
    bool Stays;  // the program the command started stays ("late" is written)
    const char* Needs;
  } cases[] = {
      {"the watcher killed alone", Evaluation(), kCommand, EEnd::KillWatcher, 1, false, nullptr},
      {"SIGKILL to the run's process group, jobs in groups of their own",
       Evaluation("set -m\n"), "bash myeval.sh $PPID", EEnd::KillGroup, 128 + SIGKILL, false,
       "/bin/bash"},
      {"timeout -s KILL, jobs in groups of their own", Evaluation("set -m\n"),
       "bash myeval.sh $PPID", EEnd::Timeout, 128 + SIGKILL, false, "/usr/bin/timeout"},
      {"a command that left the session itself", Evaluation("echo $$ > command\n"),
       "exec setsid sh myeval.sh $PPID", EEnd::KillRun, 128 + SIGKILL, true, "/usr/bin/setsid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Needs && access(c.Needs, X_OK) != 0) {
      orvak_test::SkipRow(c.Name, std::string(c.Needs) + " is not installed");
      continue;
    }
    TempDir dir;
    WriteRow(dir, c.Script, c.Command);
    std::vector<std::string> args = {ORVAK_BIN, "r.prm"};
    if (c.End == EEnd::Timeout) args.insert(args.begin(), {"timeout", "-s", "KILL", "4"});
    CSessionRun run(dir.Path(), args);
    ASSERT_TRUE(WaitForFile(dir / "ready", 60)) << orvak_test::ReadFile(dir / "run.err");
    if (c.End == EEnd::KillWatcher) {
      const pid_t watcher = ProvenWatcher(dir.Path(), run.Pid());
      ASSERT_GT(watcher, 0) << "no watcher of the run's found";
      kill(watcher, SIGKILL);
    } else if (c.End == EEnd::KillGroup) {
      kill(-run.Pid(), SIGKILL);
    } else if (c.End == EEnd::KillRun) {
      kill(run.Pid(), SIGKILL);
    }
    EXPECT_EQ(run.Wait(30), c.Status);
    if (c.End == EEnd::KillWatcher) {
      EXPECT_TRUE(
          EndsWith(orvak_test::ReadFile(dir / "run.err"), LostText(kCommand, "9 (Killed)")));
    }
    if (c.Stays) {
      // The command itself has ended, within a second of the run.
      const pid_t command = PidIn(dir / "command");
      ASSERT_GT(command, 0);
      bool ended = false;
      for (int k = 0; k < 100 && !ended; ++k) {
        SProcStat p;
        ended = !ReadProcStat(command, p) || p.State == 'Z';
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(ended) << "the command " << command << " outlived the run";
    }
    ExpectNothingLeft(run, dir, c.Stays);
  }
}

// What the run's command prints reaches the console whole, however slowly the console takes
// it: once the command has ended, what its pipes still hold is passed on before the run goes
// on. The console here is a pipe that the test reads a little at a time.
TEST(ExternalBvWatcher, ACommandsOutputReachesASlowConsoleWhole) {
  const struct {
    const char* Name;
    const char* Redirect;  // of the command's printing
    int Stream;            // the run's stream that the test reads slowly
  } cases[] = {{"standard output", "", 1}, {"standard error", " >&2", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", std::string("{ head -c 300000 /dev/zero | tr '\\0' x; echo; }") +
                           c.Redirect + "\n" + kAnswer);
    dir.Write("r.prm", Control("out"));
    int slow[2];
    ASSERT_EQ(pipe(slow), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(slow[0]);
      const int null = open("/dev/null", O_RDWR);
      if (chdir(dir.Path().c_str()) != 0 || dup2(null, 0) < 0 || dup2(null, 3 - c.Stream) < 0 ||
          dup2(slow[1], c.Stream) < 0)
        _exit(120);
      execl(ORVAK_BIN, ORVAK_BIN, "r.prm", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slow[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(slow[0], buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(slow[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Three evaluations, each printing 300,000 x on a line of its own.
    const std::string line = "\n" + std::string(300000, 'x') + "\n";
    text.insert(0, "\n");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size() - 1)
      ++lines;
    EXPECT_EQ(lines, 3u);
  }
}

// The run ends only once its watcher, and with it everything of the command, has ended: a
// script that waits for the run finds nothing of it left. The run reaps its watcher at its
// end, however it ends; a signal that ends the run while the command runs tells the watcher
// at once, so that the run ends without delay. The test takes in orphans for the row, so that
// a watcher or a program the run left behind is seen rather than reaped by another process.
TEST(ExternalBvWatcher, TheRunEndsOnlyOnceItsWatcherAndCommandHaveEnded) {
  const struct {
    const char* Name;
    int Signal;  // sent to the run once its command is ready; 0: none, the run completes
  } cases[] = {{"completed", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    // At the second evaluation, a program in the background and one in the foreground.
    dir.Write("myeval.sh", std::string(kFindRun) +
                               "echo \"$watcher\" > watcher\n"
                               "if [ -e first ] && [ \"$2\" = wait ]; then\n"
                               "  sleep 30 &\n  touch ready\n  sleep 30\nfi\n"
                               "touch first\n" + kAnswer);
    dir.Write("r.prm", Control("out", std::string(kCommand) + (c.Signal ? " wait" : " go")));
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int status = -1;
    pid_t watcher = 0, session = 0;
    std::vector<pid_t> left;
    bool gone = false;
    double seconds = 0;
    {
      CSessionRun run(dir.Path(), {ORVAK_BIN, "r.prm"});
      session = run.Pid();
      if (c.Signal) {
        ASSERT_TRUE(WaitForFile(dir / "ready", 60)) << orvak_test::ReadFile(dir / "run.err");
        const auto start = Clock::now();
        kill(run.Pid(), c.Signal);
        status = run.Wait(30);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
      } else {
        status = run.Wait(60);
      }
      // At once: nothing of the command, nor the watcher, even as an unreaped process.
      left = LiveMembers(EMembersOf::Session, session);
      watcher = PidIn(dir / "watcher");
      SProcStat p;
      gone = watcher > 0 && !ReadProcStat(watcher, p);
    }
    // What the run left to this process: its own children now, ended and reaped.
    for (int k = 0; k < 500; ++k) {
      ForEachChild([](long pid, void*) { kill(static_cast<pid_t>(pid), SIGKILL); }, nullptr);
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      std::vector<long> children;
      ForEachChild(
          [](long pid, void* list) { static_cast<std::vector<long>*>(list)->push_back(pid); },
          &children);
      if (children.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(status, c.Signal ? 128 + c.Signal : 0);
    EXPECT_EQ(left, std::vector<pid_t>());
    EXPECT_TRUE(gone) << "the watcher " << watcher << " outlived the run";
    EXPECT_LT(seconds, 3.0);
    EXPECT_FALSE(FileExists(dir / "not-ours"));
  }
}

// The command gets the descriptors the run inherited under their own numbers, whatever the
// limit of open files: placing one under its number never overwrites another still to be
// placed (thirty numbers in a row, above those the watcher receives them under, and a limit of
// 1024 as most systems set it).
TEST(ExternalBvWatcher, TheCommandGetsTheRunsDescriptorsUnderTheirNumbers) {
  for (const char* limit : {"1024", "4096"}) {
    SCOPED_TRACE(std::string("ulimit -n ") + limit);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    // bash: sh may take only one digit in a redirection.
    dir.Write("bv.sh", std::string("[ -e first ] || for fd in $(seq 30 59); do\n"
                                   "  echo \"$fd\" >&\"$fd\"\ndone\ntouch first\n") +
                           kAnswer);
    dir.Write("r.prm", Control("out", "bash bv.sh"));
    std::string open;
    for (int fd = 30; fd < 60; ++fd) open += " " + std::to_string(fd) + "> fd" + std::to_string(fd);
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/bin/bash", {"-c", std::string("ulimit -n ") + limit + " && exec \"$0\" r.prm" + open,
                      ORVAK_BIN},
        opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    for (int fd = 30; fd < 60; ++fd)
      EXPECT_EQ(orvak_test::ReadFile(dir / ("fd" + std::to_string(fd))), std::to_string(fd) + "\n");
  }
}

}  // namespace
