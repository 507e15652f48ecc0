// The runner of a user's command as the run calls it, in a copy of the test process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "system/console_command.h"
#include "system/process_table.h"

namespace {

// A command that cannot be started is told apart from one that ran: no status, the system's
// reason. A command longer than any shell would take is one.
TEST(ConsoleCommand, ACommandThatCannotBeStartedGivesTheReason) {
  orvak_test::TempDir dir;
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const auto run = orvak_test::RunInChild(
      [&] {
        const std::string tooLong = ": " + std::string(70000, 'x');
        const SCommandEnd end = RunConsoleCommand(tooLong.c_str());
        std::printf("%d %s\n", end.How == SCommandEnd::EHow::NotStarted, end.Reason.c_str());
        // The run goes on: the next command starts.
        const SCommandEnd next = RunConsoleCommand("exit 3");
        std::printf("%d %d\n", next.How == SCommandEnd::EHow::Ended, WEXITSTATUS(next.Status));
        return 0;
      },
      opt);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "1 Argument list too long\n1 3\n");
}

// A signal that ends the run may be handled on any of its threads, not the one that runs the
// command: the run still ends only once the watcher has ended the command and all it started,
// and at once. The copy here blocks SIGTERM on the thread that runs the command, so that
// another of its threads takes it.
TEST(ConsoleCommand, ASignalTakenOnAnotherThreadEndsTheCommandFirst) {
  orvak_test::TempDir dir;
  const std::string ready = dir / "ready", pids = dir / "pids";
  const std::string command = "sleep 30 & echo $$ $! > " + pids + "; touch " + ready +
                              "; sleep 30";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    std::thread other([] {
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
      for (;;) pause();
    });
    other.detach();
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    RunConsoleCommand(command.c_str());
    _exit(3);
  }
  // The child blocks SIGTERM on its main thread only once the other has started: until the
  // command is ready, a SIGTERM would end it plainly.
  bool started = false;
  for (int k = 0; k < 3000 && !started; ++k) {
    started = access(ready.c_str(), F_OK) == 0;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<long> command_pids;
  std::ifstream in(pids);
  for (long pid; in >> pid;) command_pids.push_back(pid);
  const auto start = std::chrono::steady_clock::now();
  kill(child, started ? SIGTERM : SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(started);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_LT(seconds, 3.0);
  ASSERT_EQ(command_pids.size(), 2u);
  for (long pid : command_pids) {
    SProcStat p;
    EXPECT_FALSE(ReadProcStat(pid, p) && p.State != 'Z') << pid << " outlived the run";
  }
}

}  // namespace
