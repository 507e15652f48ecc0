// Runs with external breeding values started together in one working directory share
// "data.tmp" and "my_bv.txt" there: each must still read its own answers and end exactly as it
// does alone.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "external_bv_util.h"
#include "support/new_file.h"
#include "support/other_user.h"
#include "terminal_screen.h"

namespace {

using external_bv_test::Control;
using external_bv_test::kAnswer;
using external_bv_test::EMembersOf;
using external_bv_test::kFindRun;
using external_bv_test::LiveMembers;
using external_bv_test::PidIn;
using external_bv_test::SignalIfOurs;
using orvak_test::TempDir;

// The user's program: it waits a little before it reads "data.tmp", so that another run's
// data would have time to take its place, then answers each animal's true breeding value.
const std::string kProgram = std::string("sleep 0.2\n") + kAnswer;

TEST(ExternalBvRuns, RunsStartedTogetherInOneDirectoryEachEndAsAlone) {
  TempDir dir;
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("bv.sh", kProgram);
  const int kRuns = 4;
  for (int k = 0; k <= kRuns; ++k)
    dir.Write("r" + std::to_string(k) + ".prm", Control("out" + std::to_string(k)));

  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult alone =
      orvak_test::RunProgram(ORVAK_BIN, {"r0.prm"}, opt);
  ASSERT_EQ(alone.Status, 0) << alone.Err;
  auto files = [&](int k) {
    auto tree = e2e::ReadTree(dir / ("out" + std::to_string(k)));
    tree.erase("r" + std::to_string(k) + ".prm");  // the copy of the control file
    return tree;
  };
  const auto want = files(0);
  ASSERT_EQ(want.count("p_data_001.txt"), 1u);

  const orvak_test::RunResult together = orvak_test::RunProgram(
      "/bin/sh",
      {"-c", "for k in 1 2 3 4; do (\"$0\" r$k.prm > log$k 2>&1; echo $? > status$k) & done; wait",
       ORVAK_BIN},
      opt);
  ASSERT_EQ(together.Status, 0) << together.Err;
  for (int k = 1; k <= kRuns; ++k) {
    SCOPED_TRACE("run " + std::to_string(k));
    const std::string n = std::to_string(k);
    EXPECT_EQ(orvak_test::ReadFile(dir / ("status" + n)), "0\n")
        << orvak_test::ReadFile(dir / ("log" + n));
    e2e::ExpectSameFiles(files(k), want);
  }
}

TEST(ExternalBvRuns, FileSystemsWithOtherLocksExchangeAsLocally) {
  // A preloaded flock stands for the working directory's file system: a network file system
  // locks the exchange, which is open for writing; one without locks lets the run go on with
  // one warning however many exchanges it makes, and the answers are the same.
  struct Case {
    const char* what;
    const char* flock;  // ORVAK_TEST_FLOCK
    std::string warnings;  // on standard error, in this order
  };
  const Case cases[] = {
      {"network file system", "nfs", ""},
      {"no locks", "none",
       "Warning - The output folder is not locked: [out1/run.lck] could not be locked (No locks "
       "available). Make sure that no other run writes into this folder.\n"
       "Warning - The lock [external_bv.lck] is not available on this file system (No locks "
       "available); runs that share this working directory must not exchange external breeding "
       "values at the same time.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", kProgram);
    dir.Write("r0.prm", Control("out0"));
    dir.Write("r1.prm", Control("out1"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult alone = orvak_test::RunProgram(ORVAK_BIN, {"r0.prm"}, opt);
    ASSERT_EQ(alone.Status, 0) << alone.Err;
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/usr/bin/env",
        {"LD_PRELOAD=" ORVAK_FLOCK_SHIM, std::string("ORVAK_TEST_FLOCK=") + c.flock,
         orvak_test::PreloadAsanOptions(), ORVAK_BIN, "r1.prm"},
        opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, c.warnings);
    EXPECT_EQ(orvak_test::ReadFile(dir / "out1/p_data_001.txt"),
              orvak_test::ReadFile(dir / "out0/p_data_001.txt"));
  }
}

// The end of `text` is `tail`.
::testing::AssertionResult EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not end with \"" << tail
                                       << "\"";
}

// A command ended by a signal may have answered for part of the animals only: the run stops
// naming the command and the signal. The warning of a command that failed comes before the
// stop that its missing answer causes.
TEST(ExternalBvRuns, ACommandEndedByASignalOrWithoutAnswerStopsTheRunSayingWhy) {
  // The true breeding values of the first three animals, then the end of the command.
  const std::string part =
      "awk 'NR == 1 { print \"ID BV\"; next } NR <= 4 { printf \"%d %.6f\\n\", $1, $13 + $14 }' "
      "data.tmp > my_bv.txt\n";
  const struct {
    const char* Name;
    std::string Script;   // bv.sh
    std::string Command;  // the external_bv command
    long FileSizeLimit;
    std::string ErrTail;
  } cases[] = {
      // The shell that runs the command reports the script's end.
      {"killed as by the out-of-memory killer", part + "kill -9 $$\n", "sh bv.sh", 0,
       "Error - The command [sh bv.sh] of external_bv exited with status 137, which a shell "
       "reports for signal 9 (Killed); its answer is not used.\nAborted.\n"},
      // Without its default action the command's write would fail, and the command would end
      // with a status as if nothing worse had happened.
      // A pipeline's status is its last program's; with pipefail, the killed one's.
      {"a program killed in a pipeline, with pipefail",
       "set -o pipefail\n" + part + "sh -c 'kill -9 $$' | cat\n", "bash bv.sh", 0,
       "Error - The command [bash bv.sh] of external_bv exited with status 137, which a shell "
       "reports for signal 9 (Killed); its answer is not used.\nAborted.\n"},
      {"beyond the file-size limit", part + "head -c 2000000 /dev/zero > big.tmp\n", "sh bv.sh",
       1000000,
       "Error - The command [sh bv.sh] of external_bv exited with status 153, which a shell "
       "reports for signal 25 (File size limit exceeded); its answer is not used.\nAborted.\n"},
      {"a missing script", "", "sh missing.sh", 0,
       "Warning - The command [sh missing.sh] of external_bv ended with status 2.\n"
       "Error - Could not open [my_bv.txt]; No such file or directory\nAborted.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", c.Script);
    dir.Write("r.prm", Control("out", c.Command));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.FileSizeLimit = c.FileSizeLimit;
    const orvak_test::RunResult r = orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(EndsWith(r.Err, c.ErrTail));
  }
}

// An answer that the run cannot remove would pass for the next evaluation's. One made
// immutable stops the run before the next command runs; another user's in a folder with the
// sticky bit (the command could not write its own) is not used: the run stops as it reads it.
// The first command writes its answer and waits; meanwhile the test makes the file one that
// cannot be removed, as may happen after the run's start-up checks.
TEST(ExternalBvRuns, AnAnswerThatCannotBeRemovedStopsTheRunBeforeItPassesForAnother) {
  const struct {
    const char* Name;
    bool AsOther;          // the run is the other user's, in a folder of the test's
    mode_t Folder;         // mode of the working folder
    std::string HandOver;  // run by the test's user once the first answer is written
    std::string Error;     // the run's standard error
  } cases[] = {
      {"made immutable", false, 0700, "chattr +i my_bv.txt",
       "Error - Could not remove [my_bv.txt]; Operation not permitted\nAborted.\n"},
      {"another user's, in a folder with the sticky bit", true, 01777,
       "cp my_bv.txt theirs && chmod 0644 theirs && mv theirs my_bv.txt",
       "Error - Could not use [my_bv.txt] as the command's answer; it belongs to user root, and "
       "in this working directory (a folder with the sticky bit) only its owner may replace it. "
       "The external_bv command exchanges data.tmp and my_bv.txt with the run in the working "
       "directory.\nAborted.\n"},
  };
  // Waits (up to a minute) for the file named by $1; the two sides of the hand-over.
  const std::string waitFor =
      "i=0; while [ ! -e \"$1\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n";
  const orvak_test::OtherUser other({ORVAK_BIN});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    if (c.AsOther && !other.Ready()) {
      orvak_test::SkipRow(c.Name, other.WhyNot());
      continue;
    }
    if (!c.AsOther) {
      // chattr +i needs the superuser (CAP_LINUX_IMMUTABLE) and a file system that keeps the
      // attribute.
      dir.Write("probe", "");
      orvak_test::RunOptions probe;
      probe.WorkDir = dir.Path();
      const orvak_test::RunResult p = orvak_test::RunProgram(
          "/bin/sh", {"-c", "chattr +i probe 2>&1 && chattr -i probe && rm probe"}, probe);
      if (p.Status != 0) {
        orvak_test::SkipRow(c.Name, "no file can be made immutable here: " +
                                        p.Out.substr(0, p.Out.find('\n')));
        continue;
      }
    }
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("wait.sh", waitFor);
    dir.Write("bv.sh", std::string("echo call >> calls\n") + kAnswer +
                           "[ -e answered ] && exit 0\ntouch answered\nsh wait.sh go\n");
    dir.Write("r.prm", Control("out"));
    ASSERT_EQ(chmod(dir.Path().c_str(), c.Folder), 0);
    if (c.AsOther && !orvak_test::OtherUser::Reaches(dir.Path())) {
      orvak_test::SkipRow(c.Name, "user " + std::to_string(orvak_test::OtherUser::kId) +
                                      " cannot reach " + dir.Path());
      continue;
    }
    // The shell runs the program ("$@") and, once the first answer is there, the hand-over.
    std::vector<std::string> args = {
        "-c", "\"$@\" & run=$!\nsh wait.sh answered\n{ " + c.HandOver +
                  "; } > handover.log 2>&1\ntouch go\nwait $run\n",
        "sh"};
    if (c.AsOther) {
      args.push_back("/usr/bin/setpriv");
      for (const std::string& a : orvak_test::OtherUser::SetprivArgs()) args.push_back(a);
    }
    args.insert(args.end(), {c.AsOther ? other.Path(ORVAK_BIN) : ORVAK_BIN, "r.prm"});
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram("/bin/sh", args, opt);
    if (!c.AsOther) orvak_test::RunProgram("/bin/sh", {"-c", "chattr -i my_bv.txt"}, opt);
    EXPECT_EQ(orvak_test::ReadFile(dir / "handover.log"), "");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.Error);
    EXPECT_EQ(orvak_test::ReadFile(dir / "calls"), "call\n");  // no second command
  }
}

// A signal that ends the run while its command runs ends the command and what it started
// first, so that nothing writes into the shared working folder after the run has let the
// exchange go; SIGKILL, which no handler sees, included. The command's background program
// holds descriptor 3, the pipe that the test reads to its end: "outlived" comes through it
// when the program outlives the run by 10 s.
TEST(ExternalBvRuns, TheCommandDoesNotOutliveAKilledRun) {
  const struct {
    const char* Name;
    int Signal;
  } cases[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"KILL", SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A signal ignored here is ignored by the run too, which then goes on.
    struct sigaction here;
    sigaction(c.Signal, nullptr, &here);
    if (c.Signal != SIGKILL && here.sa_handler == SIG_IGN) continue;
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", std::string(kFindRun) + "(sleep 10; echo outlived >&3) &\nkill -" +
                           c.Name + " \"$run\"\nwait\n");
    dir.Write("r.prm", Control("out", "sh bv.sh $PPID"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/bin/sh",
        {"-c", "{ \"$0\" r.prm > log 2>&1; echo $? > status; } 3>&1 | cat > held", ORVAK_BIN},
        opt);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(orvak_test::ReadFile(dir / "status"), std::to_string(128 + c.Signal) + "\n");
    EXPECT_EQ(orvak_test::ReadFile(dir / "held"), "");
    EXPECT_FALSE(orvak_test::FileExists(dir / "not-ours"));
  }
}

// A run killed by SIGKILL cannot end its command itself: the exchange stays locked until the
// command and all it started have been ended, so that no waiting run exchanges beside them.
// The command stops its parent, the run's watcher, then kills the run: while the watcher stands
// still the lock must hold; once it goes on, it ends the command and lets the lock go. The test
// takes in the run's orphans: the stopped watcher's new parent is then in its process group,
// which the kernel would otherwise continue once orphaned.
TEST(ExternalBvRuns, AKilledRunsExchangeStaysLockedUntilItsCommandHasEnded) {
  TempDir dir;
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("bv.sh", std::string(kFindRun) +
                         "echo \"$watcher\" > watcher\n"
                         "kill -STOP \"$watcher\"\n"
                         "kill -KILL \"$run\"\n"
                         "sleep 30\n");
  dir.Write("r.prm", Control("out", "sh bv.sh $PPID"));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const orvak_test::RunResult r = orvak_test::RunProgram(
      "/bin/sh",
      {"-c",
       "\"$0\" r.prm > log 2>&1; echo $? > status\n"
       "if flock -n external_bv.lck true; then echo free; else echo held; fi > during\n"
       "kill -CONT \"$(cat watcher)\"\n"
       "if flock -w 20 external_bv.lck true; then echo free; else echo held; fi > after\n",
       ORVAK_BIN},
      opt);
  // The watcher and the command, ended by now or about to be, were handed to this process.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(orvak_test::ReadFile(dir / "status"), "137\n");
  EXPECT_EQ(orvak_test::ReadFile(dir / "during"), "held\n");
  EXPECT_EQ(orvak_test::ReadFile(dir / "after"), "free\n");
  EXPECT_FALSE(orvak_test::FileExists(dir / "not-ours"));
}

// The answer's text: a NUL byte would end a word unseen, and a UTF-8 byte-order mark before a
// header-less answer would hide its first pair.
TEST(ExternalBvRuns, AnswersThatWouldLoseValuesStopTheRun) {
  const struct {
    const char* Name;
    std::string Script;
    std::string ErrTail;
  } cases[] = {
      {"a NUL byte inside a word", "printf 'ID BV\\n5\\0007 2.5\\n' > my_bv.txt\n",
       "Error - Line 2 of [my_bv.txt] holds a NUL byte.\nAborted.\n"},
      {"a byte-order mark before pairs",
       "printf '\\357\\273\\2771 0.5\\n2 0.25\\n' > my_bv.txt\n",
       "Error - The first line of [my_bv.txt] is a header line and is skipped, but it reads as "
       "the breeding value of ID 1: write a header line before the first pair.\nAborted.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", c.Script);
    dir.Write("r.prm", Control("out"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(EndsWith(r.Err, c.ErrTail));
  }
}

// The state letter of process `pid` in /proc ('R', 'S', 'T', 'Z', ...), or 0 when it is gone.
char ProcessState(pid_t pid) {
  SProcStat p;
  return ReadProcStat(pid, p) ? p.State : 0;
}

// A run on a terminal, started as a shell with job control starts it: in a session whose
// controlling terminal is a pseudo-terminal, the run in a process group of its own that has
// the terminal, or in the background (&) and then brought to the foreground (fg) once it has
// stopped. With `script` the job is a shell script that starts the run and then goes on to
// its next line, as a user's script would. The test is the user at the terminal's other end.
class CTerminalRun : public orvak_test::CTerminalScreen {
 public:
  CTerminalRun(const std::string& dir, const std::string& control, bool background,
               bool script = false)
      : dir_(dir) {
    shell_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (shell_ == 0) Shell(control, background, script);
  }
  ~CTerminalRun() {
    // A run that did not end, and all that it started.
    if (shell_ > 0) {
      for (const char* file : {"job", "group"})
        SignalIfOurs(PidIn(dir_ + "/" + file), SIGKILL, dir_, true);
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
  }

  // False when no pseudo-terminal could be had.
  bool Started() const { return shell_ > 0; }
  // The run's exit status as its shell reports it (128 + n for signal n), or -1 when it has
  // not ended within `seconds`.
  int Status(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Read();
      int status = 0;
      if (waitpid(shell_, &status, WNOHANG) == shell_) {
        shell_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

 private:
  // The shell, in the session of the terminal: it starts the run as a job and waits for its
  // end, through its stops; its exit status is the run's.
  [[noreturn]] void Shell(const std::string& control, bool background, bool script) {
    signal(SIGTTOU, SIG_IGN);
    if (chdir(dir_.c_str()) != 0) _exit(120);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      if (!background) tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
      if (script)
        execl("/bin/sh", "sh", "-c", "\"$0\" \"$1\"; touch after", ORVAK_BIN, control.c_str(),
              static_cast<char*>(nullptr));
      execl(ORVAK_BIN, ORVAK_BIN, control.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    if (FILE* f = std::fopen("job", "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(job));
      std::fclose(f);
    }
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
      if (!background) continue;
      tcsetpgrp(0, job);  // fg
      kill(-job, SIGCONT);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  std::string dir_;
  pid_t shell_ = -1;
};

// On a terminal, the command has it as a job of the run has it: it prompts and reads there
// and the run goes on with its answer; Ctrl-Z stops the run and the command until the run's
// job is continued, then both go on; Ctrl-C ends the command and then the run, as it would
// end the run on its own (its shell reports 130), and a script that started the run, which
// shares the run's process group, with it. Nothing of the run or the command is left after the
// run's end.
TEST(ExternalBvRuns, ACommandOnTheRunsTerminalPromptsReadsAndStopsWithTheRun) {
  const struct {
    const char* Name;
    const char* Read;  // the command's line that reads the answer
    bool Background;   // started in the background, brought to the foreground once stopped
    bool Script;       // started by a script, which has a next line
    bool Stop;         // Ctrl-Z after the prompt, then the job continued
    const char* Keys;  // typed after the prompt
    int Status;
    const char* Typed;  // what the command read, as it wrote it; none when it read nothing
  } cases[] = {
      {"reads /dev/tty", "read -r a < /dev/tty", false, false, false, "yes\n", 0, "yes\n"},
      {"reads standard input", "read -r a", false, false, false, "yes\n", 0, "yes\n"},
      {"Ctrl-Z, then continued", "read -r a < /dev/tty", false, false, true, "yes\n", 0,
       "yes\n"},
      {"Ctrl-C", "read -r a < /dev/tty", false, false, false, "\x03", 130, nullptr},
      {"Ctrl-C, the run started by a script", "read -r a < /dev/tty", false, true, false,
       "\x03", 130, nullptr},
      {"in the background, then fg", "read -r a < /dev/tty", true, false, false, "yes\n", 0,
       "yes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    // The first evaluation asks; the command's process group and its own number are kept.
    dir.Write("bv.sh", std::string("cut -d' ' -f5 /proc/$$/stat > group\necho $$ > command\n"
                                   "if [ ! -e typed ]; then\n"
                                   "  printf 'answer? ' > /dev/tty\n  ") +
                           c.Read + "\n  echo \"$a\" > typed\nfi\n" + kAnswer);
    dir.Write("r.prm", Control("out"));
    CTerminalRun run(dir.Path(), "r.prm", c.Background, c.Script);
    if (!run.Started()) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    ASSERT_TRUE(run.WaitFor("answer? ", 60)) << run.Screen();
    if (c.Stop) {
      run.Type("\x1a");
      const pid_t job = PidIn(dir / "job"), command = PidIn(dir / "command");
      bool stopped = false;
      for (int k = 0; k < 200 && !stopped; ++k) {
        stopped = ProcessState(job) == 'T' && ProcessState(command) == 'T';
        if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(stopped) << "run " << ProcessState(job) << ", command "
                           << ProcessState(command);
      SignalIfOurs(job, SIGCONT, dir.Path(), true);
    }
    run.Type(c.Keys);
    EXPECT_EQ(run.Status(30), c.Status) << run.Screen();
    if (c.Typed)
      EXPECT_EQ(orvak_test::ReadFile(dir / "typed"), c.Typed);
    else
      EXPECT_NE(access((dir / "typed").c_str(), F_OK), 0);
    for (const char* group : {"job", "group"})
      EXPECT_EQ(LiveMembers(EMembersOf::Group, PidIn(dir / group)), std::vector<pid_t>()) << group;
  }
}

// Once the command has ended, killed or of itself, nothing that it started writes on, however
// it was started: a program it left in the background rewriting my_bv.txt is ended before the
// run reads the answer, and my_bv.txt stays as the run left it. Only a program that left the
// run's session (setsid) is left running.
TEST(ExternalBvRuns, ProgramsTheCommandLeftRunningEndWithIt) {
  const struct {
    const char* Name;
    const char* Start;  // the command's line that starts rewrite.sh
    const char* Then;   // the command's line once rewrite.sh runs
    const char* End;    // the command's last line
    int Status;
    bool Left;  // the programs are left running
  } cases[] = {
      {"exits", "sh rewrite.sh &", "", "exit 0", 0, false},
      {"killed by a signal", "sh rewrite.sh &", "", "kill -9 $$", 1, false},
      {"a double fork", "(sh rewrite.sh &)", "", "exit 0", 0, false},
      {"a program ignoring SIGTERM", "(trap '' TERM; exec sh rewrite.sh) &", "", "exit 0", 0,
       false},
      {"a stopped program", "sh rewrite.sh &", "kill -STOP $!", "exit 0", 0, false},
      {"nohup", "nohup sh rewrite.sh > nohup.log 2>&1 &", "", "exit 0", 0, false},
      {"setsid", "setsid sh rewrite.sh > setsid.log 2>&1 &", "", "exit 0", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    // The program starts rewriting a second after the command's end.
    dir.Write("rewrite.sh",
              "echo $$ >> background\n"
              "while [ ! -e answered ]; do sleep 0.05; done\nsleep 1\n"
              "for i in $(seq 400); do echo 'ID BV' > my_bv.txt; sleep 0.05; done\n");
    dir.Write("bv.sh", std::string("n=$(cat background 2> /dev/null | wc -l)\n") + c.Start +
                           "\ni=0\n"
                           "while [ \"$(cat background 2> /dev/null | wc -l)\" -le \"$n\" ] && "
                           "[ $i -lt 600 ]; do\n  sleep 0.05; i=$((i + 1))\ndone\n" +
                           c.Then + "\n" + kAnswer + "touch answered\n" + c.End + "\n");
    dir.Write("r.prm", Control("out"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
    const std::string answer = orvak_test::ReadFile(dir / "my_bv.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<pid_t> started, left;
    std::istringstream pids(orvak_test::ReadFile(dir / "background"));
    for (pid_t pid; pids >> pid;) {
      started.push_back(pid);
      const char state = ProcessState(pid);
      if (state != 0 && state != 'Z') left.push_back(pid);
      // A program that left the session leads a group of its own, with its sleep.
      SignalIfOurs(pid, SIGKILL, dir.Path(), c.Left);
    }
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_FALSE(started.empty());
    EXPECT_EQ(left, c.Left ? started : std::vector<pid_t>());
    EXPECT_NE(answer.find("\n1 "), std::string::npos) << answer;
    if (!c.Left) {
      EXPECT_EQ(orvak_test::ReadFile(dir / "my_bv.txt"), answer);
    }
  }
}

// A command that starts another run exchanging in the same working folder waits for itself:
// the inner run waits for the exchange that the outer run holds until its command has ended.
TEST(ExternalBvRuns, ARunThatTheCommandStartsInItsFolderWaitsForTheExchange) {
  TempDir dir;
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("inner.sh", kAnswer);
  // The inner run has made its output folder: it is still there a second later.
  dir.Write("bv.sh", std::string("if [ ! -e inner ]; then\n  ") + ORVAK_BIN +
                         " inner.prm > inner.log 2>&1 &\n"
                         "  i=0\n"
                         "  while [ ! -e out_inner/inner.prm ] && [ $i -lt 600 ]; do\n"
                         "    sleep 0.1; i=$((i + 1))\n  done\n"
                         "  sleep 1\n"
                         "  if kill -0 $! 2> /dev/null; then echo waits; else echo ended; fi > inner\n"
                         "  kill -9 $!\nfi\n" +
                         kAnswer);
  dir.Write("r.prm", Control("out"));
  dir.Write("inner.prm", Control("out_inner", "sh inner.sh"));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult r = orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(orvak_test::ReadFile(dir / "inner"), "waits\n")
      << orvak_test::ReadFile(dir / "inner.log");
}

// Programs the command left running that the run cannot end or that keep writing do not hold
// it: a program the run may not signal (a set-user-ID program that made the superuser its real
// user, as `sudo program &` leaves one) costs no wait at each evaluation and is named in a
// warning; a program that writes to the console without pause does not hide the command's end
// from a run whose output is read slowly, and it is ended with the command. A time limit ends
// a run that is held all the same.
TEST(ExternalBvRuns, ProgramsTheRunCannotEndOrThatKeepWritingDoNotHoldIt) {
  const struct {
    const char* Name;
    const char* Start;  // the command's line that starts the program in the background
    bool Setuid;        // keep_root, set-user-ID root, run by the other user
    int Seconds;        // the run's time limit
  } cases[] = {
      // The command goes on once the program has taken the superuser's rights (it may no
      // longer signal it): killed before, it would rightly be ended.
      {"a set-user-ID program",
       "./keep_root &\ni=0\nwhile kill -0 $! 2> /dev/null && [ $i -lt 500 ]; do\n"
       "  sleep 0.02; i=$((i + 1))\ndone",
       true, 20},
      {"a program writing without pause", "yes &", false, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", std::string(c.Start) + "\necho $! >> started\n" + kAnswer);
    dir.Write("r.prm", Control("out"));
    // The set-user-ID program is made through one descriptor, and before the folder is opened
    // to all, so that no other user can put another file in its place.
    const std::string program = dir / "keep_root";
    const bool asRoot = geteuid() == 0;
    const std::string unmade =
        c.Setuid && asRoot
            ? orvak_test::MakeNewFile(program, orvak_test::ReadFile(ORVAK_KEEP_ROOT), 04755, 0, 0)
            : "";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    // Whatever happens, nothing the row started is left.
    struct SEnd {
      std::string File, Dir;
      ~SEnd() {
        std::ifstream in(File);
        for (long pid; in >> pid;) SignalIfOurs(static_cast<pid_t>(pid), SIGKILL, Dir);
      }
    } end{dir / "started", dir.Path()};
    std::string run = "timeout -s KILL " + std::to_string(c.Seconds) + " \"$0\" r.prm";
    std::unique_ptr<orvak_test::OtherUser> other;
    if (c.Setuid) {
      if (!asRoot) {
        orvak_test::SkipRow(c.Name, "only the superuser can make a set-user-ID root program");
        continue;
      }
      if (!unmade.empty()) {
        orvak_test::SkipRow(c.Name, "no set-user-ID root program can be made: " + unmade);
        continue;
      }
      other = std::make_unique<orvak_test::OtherUser>(std::vector<std::string>{ORVAK_BIN});
      if (!other->Ready()) {
        orvak_test::SkipRow(c.Name, other->WhyNot());
        continue;
      }
      orvak_test::RunOptions probe;
      probe.WorkDir = dir.Path();
      std::vector<std::string> args = orvak_test::OtherUser::SetprivArgs();
      args.insert(args.end(), {program, "probe"});
      if (orvak_test::RunProgram("/usr/bin/setpriv", args, probe).Status != 0) {
        orvak_test::SkipRow(c.Name, "set-user-ID programs do not get their owner's rights in " +
                                        dir.Path());
        continue;
      }
      run = "timeout -s KILL " + std::to_string(c.Seconds) + " " +
            orvak_test::OtherUser::Prefix() + "\"$0\" r.prm";
    }
    const std::string binary = other ? other->Path(ORVAK_BIN) : ORVAK_BIN;
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.TimeoutSeconds = c.Seconds + 60;
    const auto start = std::chrono::steady_clock::now();
    // The run's output is read at 400 kB/s.
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/bin/sh",
        {"-c",
         "{ " + run + " 2> err; echo $? > status; } | "
         "{ while [ \"$(head -c 40000 | wc -c)\" -gt 0 ]; do sleep 0.1; done; }",
         binary},
        opt);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string err = orvak_test::ReadFile(dir / "err");
    EXPECT_EQ(orvak_test::ReadFile(dir / "status"), "0\n") << err;
    std::vector<pid_t> started;
    std::istringstream pids(orvak_test::ReadFile(dir / "started"));
    for (pid_t pid; pids >> pid;) started.push_back(pid);
    EXPECT_EQ(started.size(), 3u);  // one at each evaluation
    if (!c.Setuid) {
      for (pid_t pid : started) {
        const char state = ProcessState(pid);
        EXPECT_TRUE(state == 0 || state == 'Z') << pid << " left running: " << state;
      }
      continue;
    }
    // Not waited for: the three evaluations take a few seconds at most on a loaded machine,
    // where a wait of seconds at each would take more.
    EXPECT_LT(seconds, 9.0) << err;
    // Each program the run could not end is named, by number and program.
    for (pid_t pid : started) {
      bool named = false;
      std::istringstream lines(err);
      for (std::string line; std::getline(lines, line) && !named;)
        named = line.find("could not be ended") != std::string::npos &&
                line.find(std::to_string(pid)) != std::string::npos &&
                line.find("keep_root") != std::string::npos;
      EXPECT_TRUE(named) << pid << " is not named:\n" << err;
    }
  }
}

// What the run was started with reaches its command: its standard input, a pipe whose lines
// the command reads, and a signal that the run ignores (a SIGHUP under nohup) changes nothing.
TEST(ExternalBvRuns, TheCommandGetsTheRunsInputAndIgnoredSignals) {
  const struct {
    const char* Name;
    const char* Before;  // the program that starts the run; "" for none
    const char* Input;
    std::string Script;  // writes "line" at the first evaluation
  } cases[] = {
      {"standard input, a pipe", "", "first line\nsecond line\n",
       std::string("[ -e line ] || { read -r a; echo \"$a\" > line; }\n")},
      // The run leads a session of its own (setsid), so that the SIGHUP sent to its process
      // group, as a hang-up sends it, reaches the run, the watcher and the command alone.
      {"SIGHUP under nohup", "nohup", "",
       std::string("[ -e line ] || { kill -HUP 0; sleep 0.5; echo first line > line; }\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("seed.txt", e2e::SeedFileText(20261213));
    dir.Write("bv.sh", c.Script + kAnswer);
    dir.Write("r.prm", Control("out", "sh bv.sh $PPID"));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.Input = c.Input;
    const orvak_test::RunResult r =
        *c.Before ? orvak_test::RunProgram("/usr/bin/setsid", {c.Before, ORVAK_BIN, "r.prm"}, opt)
                  : orvak_test::RunProgram(ORVAK_BIN, {"r.prm"}, opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(orvak_test::ReadFile(dir / "line"), "first line\n");
  }
}

}  // namespace
