// Runs a program as the reaper of all that it starts. A process it leaves behind, in whatever
// session or process group, becomes this program's child when its own parent ends, and so stays
// this program's to end: a child not yet reaped keeps its number. It waits for the program and
// all that it left until they have ended or the time limit is past, then ends whatever is left
// with SIGKILL, child after child, and ends with the program's status (128 + the signal's number
// when a signal ended it). It ends them at once on SIGTERM, SIGINT or SIGHUP, and when the
// process that started it ends.
//
//   reaper SECONDS PROGRAM [ARGUMENT...]
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t gStop = 0;

void Stop(int) { gStop = 1; }

// The children of this process that have not ended, from the kernel's records of all processes.
std::vector<pid_t> LiveChildren() {
  std::vector<pid_t> children;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  while (const dirent* e = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (rest >> state >> parent && parent == self && state != 'Z' && state != 'X')
      children.push_back(pid);
  }
  if (proc) closedir(proc);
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
