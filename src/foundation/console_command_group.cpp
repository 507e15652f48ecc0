// The process group of a user's command: started with its watcher, ended with all it holds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/console_command_parts.h"

extern char** environ;

namespace console_command {
namespace {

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
  if (group > 0) {
    kill(-group, SIGKILL);
    TakeTerminalBackInHandler(group);
  }
  for (int i = 0; i < kEndingCount; ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &actionsBefore[i], nullptr);
  raise(sig);
}

// The watcher leads the command's process group. It waits for the end of a pipe that only the
// run holds, which comes when the run ends however it ends, and then ends its whole group.
// Neither the terminal's signals nor its stops reach it: it is in the terminal's foreground
// group while the command has the terminal.
const char kWatcher[] =
    "trap '' HUP INT TERM QUIT TSTP TTIN TTOU; read -r line; kill -s KILL 0";

// Starts "/bin/sh -c script" in process group `group` (0: a new one of its own).
pid_t SpawnShell(const char* script, const posix_spawn_file_actions_t* files, pid_t group,
                 const sigset_t* defaults, const sigset_t* mask) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, group);
  short flags = POSIX_SPAWN_SETPGROUP;
  if (defaults) {
    posix_spawnattr_setsigdefault(&attr, defaults);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  if (mask) {
    posix_spawnattr_setsigmask(&attr, mask);
    flags |= POSIX_SPAWN_SETSIGMASK;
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
void EndWatcher(SGroup& g) {
  if (g.Watcher <= 0) return;
  kill(g.Watcher, SIGKILL);
  while (waitpid(g.Watcher, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(g.WatcherPipe);
  g.Watcher = -1;
  g.WatcherPipe = -1;
}

// Starts the watcher with the read end of a new pipe as its standard input, leading a group of
// its own. The watcher also holds the descriptors `held` (a dup2 onto itself clears
// close-on-exec in the child only), so that locks on them last until it has ended the group.
void StartWatcher(const std::vector<int>& held, SGroup& g) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, p[0], 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  for (int fd : held)
    if (fd > 2) posix_spawn_file_actions_adddup2(&files, fd, fd);
  const pid_t pid = SpawnShell(kWatcher, &files, 0, nullptr, nullptr);
  posix_spawn_file_actions_destroy(&files);
  close(p[0]);
  if (pid < 0) {
    close(p[1]);
    return;
  }
  g.Watcher = g.Id = pid;
  g.WatcherPipe = p[1];
}

// A process of `group` that has not ended; processes that have ended but are not yet reaped
// by their parent count as ended. Without /proc, every process that kill() reaches counts.
bool GroupLives(pid_t group) {
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = opendir("/proc");
  if (!proc) return true;
  bool lives = false;
  while (const dirent* e = readdir(proc)) {
    char* end;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    char path[64], text[512];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = std::fopen(path, "re");
    if (!f) continue;
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, the last ')' ends it.
    const char* after = std::strrchr(text, ')');
    char state;
    long parent, pgrp;
    if (after && std::sscanf(after + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 &&
        pgrp == group && state != 'Z' && state != 'X') {
      lives = true;
      break;
    }
  }
  closedir(proc);
  return lives;
}

}  // namespace

bool StartInGroup(const char* command, const posix_spawn_file_actions_t* files,
                  const std::vector<int>& held, const sigset_t* mask, CTerminal& terminal,
                  SGroup& g) {
  // The command gets the default actions of SIGPIPE and SIGXFSZ, whatever the run does with
  // them: past a file-size limit it ends as it would when started from a shell.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);

  StartWatcher(held, g);
  if (g.Watcher > 0) {
    CEndCommandWithRun::SetGroup(g.Id);
    terminal.GiveTo(g.Id);
    g.Command = SpawnShell(command, files, g.Id, &defaults, mask);
    if (g.Command > 0) return true;
    // Without a watcher (no process could be spared for it, or it has ended) the command
    // leads a group of its own, which the handlers still end.
    terminal.TakeBack(g.Id);
    CEndCommandWithRun::SetGroup(0);
    EndWatcher(g);
    g.Id = 0;
  }
  g.Command = SpawnShell(command, files, 0, &defaults, mask);
  if (g.Command < 0) return false;
  g.Id = g.Command;
  CEndCommandWithRun::SetGroup(g.Id);
  // Lent only now, the terminal may stop the command at its first read; the run then
  // continues it (FollowStop).
  terminal.GiveTo(g.Id);
  return true;
}

void EndGroup(SGroup& g) {
  if (g.Id <= 0) return;
  kill(-g.Id, SIGKILL);
  CEndCommandWithRun::SetGroup(0);
  EndWatcher(g);
  // Ended by SIGKILL, a program can no longer write once it is gone: a write of its may still
  // be under way when kill() returns.
  const std::timespec pause = {0, 2000000};
  for (int k = 0; k < 2500 && GroupLives(g.Id); ++k) nanosleep(&pause, nullptr);
  g.Id = 0;
}

void CEndCommandWithRun::SetGroup(pid_t group) { commandGroup = group; }

CEndCommandWithRun::CEndCommandWithRun() {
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

CEndCommandWithRun::~CEndCommandWithRun() {
  commandGroup = 0;
  for (int i = 0; i < kEndingCount; ++i)
    if (set_[i]) sigaction(kEndingSignals[i], &actionsBefore[i], nullptr);
}

}  // namespace console_command
