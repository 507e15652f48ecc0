// A user's command whose output continues the run's console.
#include "foundation/console_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "foundation/console.h"
#include "foundation/messages.h"

extern char** environ;

namespace {

// One pipe from the command to one of the run's streams.
struct SRelay {
  int Fd;  // read end; -1 once it reached its end
  FILE* To;
};

// Passes on what the pipe holds now; false at its end. A console write that fails is dropped.
bool Relay(SRelay& r) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(r.Fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    // The command's first words start on a line of their own.
    EndProgressLine();
    std::fflush(stdout);
    std::fwrite(buf, 1, static_cast<std::size_t>(n), r.To);
    std::fflush(r.To);
    DropBrokenConsole();
  }
}

void ClosePipe(int p[2]) {
  for (int i = 0; i < 2; ++i)
    if (p[i] >= 0) close(p[i]);
}

// The process group of the running command, 0 when none runs.
volatile std::sig_atomic_t commandGroup = 0;

// The signals that end a run and that a handler can see, and their actions before the command.
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction actionsBefore[kEndingCount];

// Ends the command's group, then lets the signal take the action it had before: blocked while
// this runs, the signal raised here is delivered once the handler returns.
void EndCommandThenRun(int sig) {
  const pid_t group = commandGroup;
  if (group > 0) kill(-group, SIGKILL);
  for (int i = 0; i < kEndingCount; ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &actionsBefore[i], nullptr);
  raise(sig);
}

// While it lives, a signal that ends the run ends the command first. A signal that the run
// ignores (nohup) stays ignored, for the command too.
class CEndCommandWithRun {
 public:
  CEndCommandWithRun() {
    struct sigaction sa = {};
    sa.sa_handler = EndCommandThenRun;
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&sa.sa_mask, sig);
    for (int i = 0; i < kEndingCount; ++i) {
      struct sigaction& before = actionsBefore[i];
      sigaction(kEndingSignals[i], nullptr, &before);
      set_[i] = (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_IGN;
      if (set_[i]) sigaction(kEndingSignals[i], &sa, nullptr);
    }
  }
  ~CEndCommandWithRun() {
    for (int i = 0; i < kEndingCount; ++i)
      if (set_[i]) sigaction(kEndingSignals[i], &actionsBefore[i], nullptr);
  }
  CEndCommandWithRun(const CEndCommandWithRun&) = delete;
  CEndCommandWithRun& operator=(const CEndCommandWithRun&) = delete;

 private:
  bool set_[kEndingCount];
};

// The watcher leads the command's process group. It waits for the end of a pipe that only the
// run holds, which comes when the run ends however it ends, and then ends its whole group.
// The run ends it when the command has ended.
const char kWatcher[] = "trap '' HUP INT TERM QUIT; read -r line; kill -s KILL 0";

// Starts "/bin/sh -c script" in process group `group` (0: a new one of its own).
pid_t SpawnShell(const char* script, const posix_spawn_file_actions_t* files, pid_t group,
                 const sigset_t* defaults) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, group);
  short flags = POSIX_SPAWN_SETPGROUP;
  if (defaults) {
    posix_spawnattr_setsigdefault(&attr, defaults);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  posix_spawnattr_setflags(&attr, flags);
  char sh[] = "sh", c[] = "-c";
  char* argv[] = {sh, c, const_cast<char*>(script), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", files, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return spawned == 0 ? pid : -1;
}

// Ends the watcher and waits for its end.
void EndWatcher(pid_t watcher, int pipeEnd) {
  if (watcher <= 0) return;
  kill(watcher, SIGKILL);
  while (waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(pipeEnd);
}

// Starts the watcher with the read end of a new pipe as its standard input; its pid, or -1.
// `keep` receives the pipe's write end, which the run holds until the watcher is ended. The
// watcher also holds the descriptors `held` (a dup2 onto itself clears close-on-exec in the
// child only), so that locks on them last until it has ended the group.
pid_t StartWatcher(int& keep, const std::vector<int>& held) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, p[0], 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  for (int fd : held)
    if (fd > 2) posix_spawn_file_actions_adddup2(&files, fd, fd);
  const pid_t pid = SpawnShell(kWatcher, &files, 0, nullptr);
  posix_spawn_file_actions_destroy(&files);
  close(p[0]);
  if (pid < 0) {
    close(p[1]);
    return -1;
  }
  keep = p[1];
  return pid;
}

}  // namespace

int RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher) {
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ClosePipe(out);
    ClosePipe(err);
    return -1;
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // In a process group of its own, the command would be stopped if it read the terminal.
  if (isatty(0)) posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, err[1], 2);
  // The command gets the default actions of SIGPIPE and SIGXFSZ, whatever the run does with
  // them: past a file-size limit it ends as it would when started from a shell.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);

  const CEndCommandWithRun endWithRun;
  int watcherPipe = -1;
  pid_t watcher = StartWatcher(watcherPipe, heldByWatcher);
  if (watcher > 0) commandGroup = watcher;
  pid_t pid = watcher > 0 ? SpawnShell(command, &files, watcher, &defaults) : -1;
  if (pid < 0) {
    // Without a watcher (no process could be spared for it, or it has ended) the command
    // leads a group of its own, which the handlers still end.
    commandGroup = 0;
    EndWatcher(watcher, watcherPipe);
    watcher = -1;
    pid = SpawnShell(command, &files, 0, &defaults);
    if (pid > 0) commandGroup = pid;
  }
  posix_spawn_file_actions_destroy(&files);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return -1;
  }

  SRelay relays[2] = {{out[0], stdout}, {err[0], stderr}};
  for (SRelay& r : relays) fcntl(r.Fd, F_SETFL, fcntl(r.Fd, F_GETFL) | O_NONBLOCK);
  int status = 0;
  bool ended = false;
  while (!ended) {
    pollfd fds[2];
    int n = 0;
    for (const SRelay& r : relays)
      if (r.Fd >= 0) fds[n++] = {r.Fd, POLLIN, 0};
    // Both pipes at their end, or a look at the command every tenth of a second: a program
    // it left in the background may keep the pipes open.
    if (n > 0) poll(fds, static_cast<nfds_t>(n), 100);
    for (SRelay& r : relays)
      if (r.Fd >= 0 && !Relay(r)) {
        close(r.Fd);
        r.Fd = -1;
      }
    const bool open = relays[0].Fd >= 0 || relays[1].Fd >= 0;
    pid_t done;
    do done = waitpid(pid, &status, open ? WNOHANG : 0);
    while (done < 0 && errno == EINTR);
    ended = done == pid || done < 0;
    if (done < 0) status = -1;
  }
  // What the command wrote just before it ended.
  for (SRelay& r : relays)
    if (r.Fd >= 0) {
      Relay(r);
      close(r.Fd);
    }
  // Programs the command left in the background go on, as they would after system().
  commandGroup = 0;
  EndWatcher(watcher, watcherPipe);
  return status;
}
