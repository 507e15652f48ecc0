// The watcher of a user's command: this program started anew by the run, it starts the command,
// takes in the programs the command leaves behind (a child subreaper), and ends them all once
// the command has ended or the run has gone. It starts before the program's own static objects
// are made and uses none of them.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "system/console_command.h"
#include "system/console_command_parts.h"

extern char** environ;

namespace console_command {

const char kWatcherName[] = "orvak-watcher";
const char kWatcherMark[] = "\x01watch";
const int kWatcherIgnores[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};
const int kWatcherIgnoresCount = sizeof kWatcherIgnores / sizeof kWatcherIgnores[0];

namespace {

// A process as /proc/<pid>/stat tells it.
struct SProc {
  char State = 0;
  long Parent = 0;
  long Session = 0;
  char Name[16] = {};
};

// "pid (name) state ppid pgrp session ...": the name may hold anything, the last ')' ends it.
bool ReadProc(long pid, SProc& p) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char text[512];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  const char* first = std::strchr(text, '(');
  const char* last = std::strrchr(text, ')');
  if (!first || !last || last < first) return false;
  const std::size_t len = std::min<std::size_t>(last - first - 1, sizeof p.Name - 1);
  std::memcpy(p.Name, first + 1, len);
  p.Name[len] = '\0';
  long group;
  return std::sscanf(last + 1, " %c %ld %ld %ld", &p.State, &p.Parent, &group, &p.Session) == 4;
}

// The programs the watcher has found that it may not end, or that did not end in time.
struct SLeft {
  SWatcherReport& Report;
  void Add(long pid, const SProc& p) {
    for (int i = 0; i < Report.LeftCount && i < SWatcherReport::kMaxLeft; ++i)
      if (Report.Left[i].Pid == pid) return;
    if (Report.LeftCount < SWatcherReport::kMaxLeft) {
      auto& l = Report.Left[Report.LeftCount];
      l.Pid = static_cast<pid_t>(pid);
      for (int i = 0; i < 16; ++i) l.Name[i] = p.Name[i];
    }
    ++Report.LeftCount;
  }
  bool Holds(long pid) const {
    for (int i = 0; i < Report.LeftCount && i < SWatcherReport::kMaxLeft; ++i)
      if (Report.Left[i].Pid == pid) return true;
    return false;
  }
};

// Reaps the watcher's ended children: the command (its status kept) and orphans taken in.
void Reap(pid_t command, bool& commandDone, int& status) {
  int st = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &st, WNOHANG)) > 0 || (pid < 0 && errno == EINTR))
    if (pid == command) {
      commandDone = true;
      status = st;
    }
}

// Sends SIGKILL to every living child of the watcher in the run's session and returns how many
// were still there. A child whose own children outlive it hands them to the watcher, so the
// next call finds them. Only children are signalled: their numbers cannot pass to another
// process before the watcher has reaped them. With `final`, the ones still there are listed.
int KillChildren(long self, long session, SLeft& left, bool final) {
  DIR* dir = opendir("/proc");
  if (!dir) return 0;
  int living = 0;
  while (const dirent* e = readdir(dir)) {
    char* end;
    const long pid = std::strtol(e->d_name, &end, 10);
    SProc p;
    if (pid <= 0 || *end != '\0' || !ReadProc(pid, p) || p.Parent != self ||
        p.Session != session || p.State == 'Z' || p.State == 'X' || left.Holds(pid))
      continue;
    if (kill(static_cast<pid_t>(pid), SIGKILL) != 0 && errno == EPERM) {
      left.Add(pid, p);
      continue;
    }
    ++living;
    if (final) left.Add(pid, p);
  }
  closedir(dir);
  return living;
}

// Ends everything the command left in the run's session, the command too when it still runs,
// and waits for their end, kEndWaitSeconds at most.
void EndChildren(pid_t command, bool& commandDone, int& status, SWatcherReport& report) {
  const long self = getpid(), session = getsid(0);
  SLeft left{report};
  // The command itself ends with the run even when it has left the run's session.
  if (!commandDone) kill(command, SIGKILL);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const timespec pause = {0, 2000000};
  for (;;) {
    Reap(command, commandDone, status);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const bool final = now.tv_sec - start.tv_sec > kEndWaitSeconds ||
                       (now.tv_sec - start.tv_sec == kEndWaitSeconds &&
                        now.tv_nsec >= start.tv_nsec);
    if (KillChildren(self, session, left, final) == 0 || final) break;
    nanosleep(&pause, nullptr);
  }
  Reap(command, commandDone, status);
}

// Closes every descriptor but the `count` in `keep` (sorted here), and puts /dev/null under the
// standard streams: a pager reading the run's output sees its end with the run.
void CloseOthers(int* keep, int count) {
  for (int i = 1; i < count; ++i)  // insertion sort: a handful of numbers
    for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
      const int t = keep[j];
      keep[j] = keep[j - 1];
      keep[j - 1] = t;
    }
  rlimit lim;
  const long top = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
                           lim.rlim_cur < (1u << 20)
                       ? static_cast<long>(lim.rlim_cur)
                       : (1L << 20);
  long from = 3;
  for (int i = 0; i <= count; ++i) {
    const long to = i < count ? keep[i] - 1 : top - 1;
    if (to >= from) {
#ifdef SYS_close_range
      if (syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0) !=
          0)
#endif
        for (long fd = from; fd <= to; ++fd) close(static_cast<int>(fd));
    }
    if (i < count && keep[i] + 1 > from) from = keep[i] + 1;
  }
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd)
    if (null >= 0) dup2(null, fd);
    else close(fd);
  if (null > 2) close(null);
}

void WriteReport(int fd, const SWatcherReport& report) {
  const char* p = reinterpret_cast<const char*>(&report);
  std::size_t left = sizeof report;
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the run has gone
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void Watch(int argc, char** argv) {
  constexpr int kFixed = 9;  // the arguments before the held descriptors
  if (argc < kFixed + 1) _exit(2);
  const int runAlive = std::atoi(argv[2]), reportFd = std::atoi(argv[3]);
  const int out = std::atoi(argv[4]), err = std::atoi(argv[5]);
  const bool nullInput = std::atoi(argv[6]) != 0;
  const unsigned long long runMask = std::strtoull(argv[7], nullptr, 16);
  const int held = std::atoi(argv[8]);
  if (held < 0 || held > 32 || argc != kFixed + held + 1) _exit(2);
  char* commandText = argv[kFixed + held];

  // Started with every signal blocked: the watcher ignores the terminal's and a job's signals
  // before it takes any, and a run that has gone may not take its report (SIGPIPE). Signals
  // that the run ignores stay ignored for the command; it gets the others at their defaults,
  // SIGPIPE and SIGXFSZ always.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < kWatcherIgnoresCount; ++i) {
    struct sigaction before;
    if (sigaction(kWatcherIgnores[i], &ignore, &before) == 0 && before.sa_handler != SIG_IGN)
      sigaddset(&defaults, kWatcherIgnores[i]);
  }
  sigaction(SIGPIPE, &ignore, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig)
    if (runMask >> (sig - 1) & 1) sigaddset(&mask, sig);
  prctl(PR_SET_NAME, kWatcherName, 0, 0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

  int keep[2 + 32];
  int kept = 0;
  keep[kept++] = runAlive;
  keep[kept++] = reportFd;
  for (int i = 0; i < held; ++i) keep[kept++] = std::atoi(argv[kFixed + i]);
  // The command holds none of the watcher's own descriptors, and its output pipes only as its
  // standard output and error.
  for (int i = 0; i < kept; ++i) fcntl(keep[i], F_SETFD, FD_CLOEXEC);
  fcntl(out, F_SETFD, FD_CLOEXEC);
  fcntl(err, F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (nullInput) posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out, 1);
  posix_spawn_file_actions_adddup2(&files, err, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char sh[] = "sh", c[] = "-c";
  char* shArgv[] = {sh, c, commandText, nullptr};
  SWatcherReport report;
  pid_t child = -1;
  const bool started = posix_spawn(&child, "/bin/sh", &files, &attr, shArgv, environ) == 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  close(out);
  close(err);
  if (!started) {
    WriteReport(reportFd, report);
    _exit(0);
  }
  report.Started = 1;
  const pid_t command = child;
  CloseOthers(keep, kept);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int commandFd = -1;
#ifdef SYS_pidfd_open
  commandFd = static_cast<int>(syscall(SYS_pidfd_open, command, 0));
#endif
  bool commandDone = false;
  for (;;) {
    pollfd fds[2] = {{runAlive, POLLIN, 0}, {commandFd, POLLIN, 0}};
    // Without a descriptor for the command, a look every 20 ms; with one, a look every second
    // still reaps the orphans taken in meanwhile.
    const int ready = poll(fds, commandFd >= 0 ? 2 : 1, commandFd >= 0 ? 1000 : 20);
    Reap(command, commandDone, report.Status);
    // The run never writes into the pipe: it is ready only at its end, when the run has gone.
    const bool runGone = ready > 0 && fds[0].revents != 0;
    if (commandDone || runGone) break;
  }
  EndChildren(command, commandDone, report.Status, report);
  WriteReport(reportFd, report);
  _exit(0);
}

// This program started as a watcher is one before anything else of it starts: the C library
// passes the arguments to the functions it calls before main.
__attribute__((constructor)) void StartAsWatcher(int argc, char** argv, char**) {
  if (argc > 1 && std::strcmp(argv[0], kWatcherName) == 0 &&
      std::strcmp(argv[1], kWatcherMark) == 0)
    Watch(argc, argv);
}

}  // namespace console_command
