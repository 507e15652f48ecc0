// Runs a program as the reaper of all that it starts. A process it leaves behind, in whatever
// session or process group, becomes this program's child when its own parent ends, and so stays
// this program's to end: a child not yet reaped keeps its number. It waits for the program and
// all that it left until they have ended or the time limit is past, then ends whatever is left
// with SIGKILL, child after child, and ends with the program's status (128 + the signal's number
// when a signal ended it). It ends them at once on SIGTERM, SIGINT or SIGHUP, and when the
// process that started it ends.
//
//   reaper SECONDS PROGRAM [ARGUMENT...]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "system/process_table.h"

namespace {

volatile sig_atomic_t gStop = 0;

void Stop(int) { gStop = 1; }

// The children of this process that have not ended.
std::vector<pid_t> LiveChildren() {
  std::vector<pid_t> children;
  ForEachChild(
      [](long pid, void* list) {
        SProcStat p;
        if (ReadProcStat(pid, p) && p.State != 'Z' && p.State != 'X')
          static_cast<std::vector<pid_t>*>(list)->push_back(static_cast<pid_t>(pid));
      },
      &children);
  return children;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reaper SECONDS PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
  const pid_t starter = getppid();
  struct sigaction act = {};
  act.sa_handler = Stop;
  for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &act, nullptr);
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
    std::perror("reaper: prctl");
    return 2;
  }
  if (getppid() != starter) return 2;  // the starter ended before the request above took hold
  const pid_t program = fork();
  if (program < 0) {
    std::perror("reaper: fork");
    return 2;
  }
  if (program == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int result = 2;
  auto reap = [&](int flags) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, flags);
    if (pid == program)
      result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return pid;
  };
  // Until all have ended of themselves, or the limit or a stop comes.
  for (;;) {
    const pid_t pid = reap(WNOHANG);
    if (pid > 0) continue;
    if (pid < 0 && errno == ECHILD) return result;
    if (gStop || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Each process killed hands its own children to this one, which ends them in turn.
  std::set<pid_t> ended;
  for (;;) {
    for (const pid_t child : LiveChildren()) {
      kill(child, SIGKILL);
      ended.insert(child);
    }
    pid_t pid;
    while ((pid = reap(WNOHANG)) > 0) {
    }
    if (pid < 0 && errno == ECHILD) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "reaper: ended %zu process%s left %s\n", ended.size(),
               ended.size() == 1 ? "" : "es",
               gStop ? "when told to stop" : "at the time limit");
  return result;
}
