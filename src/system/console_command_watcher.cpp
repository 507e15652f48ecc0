// The watcher of a run's commands: this program started anew by the run, it starts each command
// the run passes it, takes in the programs the command leaves behind (a child subreaper), and
// ends them all once the command has ended or the run has gone. It runs from a constructor of
// the program, before main; it uses none of the program's own objects, only the C library.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

#include "system/command_signals.h"
#include "system/console_command.h"
#include "system/console_command_parts.h"
#include "system/process_table.h"

extern char** environ;

namespace console_command {

const char kWatcherName[] = "bv-watcher";
const char kWatcherFlag[] = "--for-run";
const int kWatcherIgnores[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};
const int kWatcherIgnoresCount = sizeof kWatcherIgnores / sizeof kWatcherIgnores[0];

namespace {

// The programs that could not be ended, this command's and earlier ones' (still the watcher's
// children): an earlier one is neither signalled nor reported again while it lives.
struct SLeft {
  static constexpr int kMax = 256;
  pid_t Pid[kMax];
  int Count = 0;
  bool Holds(long pid) const {
    for (int i = 0; i < Count; ++i)
      if (Pid[i] == pid) return true;
    return false;
  }
  void Add(long pid) {
    if (Count < kMax && !Holds(pid)) Pid[Count++] = static_cast<pid_t>(pid);
  }
  void Drop(long pid) {
    for (int i = 0; i < Count; ++i)
      if (Pid[i] == pid) Pid[i] = Pid[--Count];
  }
};
SLeft gLeft;

// Reaps the watcher's ended children: the command (its status kept) and orphans taken in.
void Reap(pid_t command, bool& commandDone, int& status) {
  int st = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &st, WNOHANG)) > 0 || (pid < 0 && errno == EINTR)) {
    if (pid == command) {
      commandDone = true;
      status = st;
    }
    if (pid > 0) gLeft.Drop(pid);
  }
}

// One pass over the watcher's children: SIGKILL to each living one in the run's session that is
// not already known as left; with `final`, those still there are reported. `Living` counts
// those signalled and those ended but not yet reaped: the pass is the last only when none is.
struct SPass {
  long Session;
  bool Final;
  SReply* Reply;
  int Living = 0;
};

void Report(SReply& reply, long pid, const SProcStat& p) {
  if (reply.LeftCount < SReply::kMaxLeft) {
    auto& l = reply.Left[reply.LeftCount];
    l.Pid = static_cast<pid_t>(pid);
    std::memcpy(l.Name, p.Name, sizeof l.Name);
  }
  ++reply.LeftCount;
  gLeft.Add(pid);
}

void KillChild(long pid, void* context) {
  SPass& pass = *static_cast<SPass*>(context);
  SProcStat p;
  if (gLeft.Holds(pid) || !ReadProcStat(pid, p)) return;
  // An ended child not yet reaped may have handed its own children over after the list was
  // read: one more pass, once it is reaped, finds them.
  if (p.State == 'Z' || p.State == 'X') {
    ++pass.Living;
    return;
  }
  if (p.Session != pass.Session) return;
  // Only children are signalled: their numbers cannot pass to another process before the
  // watcher has reaped them.
  if (kill(static_cast<pid_t>(pid), SIGKILL) != 0 && errno == EPERM) {
    if (pass.Reply) Report(*pass.Reply, pid, p);
    return;
  }
  ++pass.Living;
  if (pass.Final && pass.Reply) Report(*pass.Reply, pid, p);
}

// Ends everything the command left in the run's session, the command too when it still runs
// (even when it has left the session), and waits for their end, kEndWaitSeconds at most. A
// child whose own children outlive it hands them to the watcher, so the next pass finds them.
void EndChildren(pid_t command, bool& commandDone, int& status, SReply* reply) {
  const long session = getsid(0);
  if (command > 0 && !commandDone) kill(command, SIGKILL);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const timespec pause = {0, 2000000};
  for (;;) {
    Reap(command, commandDone, status);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    SPass pass{session, now.tv_sec - start.tv_sec > kEndWaitSeconds ||
                            (now.tv_sec - start.tv_sec == kEndWaitSeconds &&
                             now.tv_nsec >= start.tv_nsec),
               reply};
    ForEachChild(KillChild, &pass);
    if (pass.Living == 0 || pass.Final) break;
    nanosleep(&pause, nullptr);
  }
  Reap(command, commandDone, status);
}

// Closes every descriptor but the socket, and puts /dev/null under the standard streams: a pager
// reading the run's output sees its end with the run.
void CloseOthers() {
  rlimit lim;
  const long top = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
                           lim.rlim_cur < (1u << 20)
                       ? static_cast<long>(lim.rlim_cur)
                       : (1L << 20);
  const long from = kWatcherSocket + 1;
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(from), ~0u, 0) != 0)
#endif
    for (long fd = from; fd < top; ++fd) close(static_cast<int>(fd));
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd)
    if (null >= 0) dup2(null, fd);
    else close(fd);
  if (null > 2) close(null);
  fcntl(kWatcherSocket, F_SETFD, FD_CLOEXEC);
}

void Send(const SReply& reply) {
  while (send(kWatcherSocket, &reply, sizeof reply, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// One request as received: the header, the command's text, the descriptors (moved above every
// target number, close-on-exec, so that placing one cannot close another).
struct SReceived {
  SRequest Request;
  char* Command = nullptr;
  int Fds[kMaxPassed + 32];
  int FdCount = 0;
  int Error = 0;  // the descriptors could not be readied (errno)
};

// Receives the next request; false when the run has gone (the socket's end) or the message is
// not one (the run never sends such).
bool Receive(SReceived& got) {
  static char buffer[sizeof(SRequest) + kMaxCommand + 1];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (kMaxPassed + 32))];
  iovec iov = {buffer, sizeof buffer - 1};
  msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do n = recvmsg(kWatcherSocket, &msg, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  got.FdCount = 0;
  got.Error = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      const int count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
      std::memcpy(got.Fds, CMSG_DATA(c), sizeof(int) * static_cast<std::size_t>(count));
      got.FdCount = count;
    }
  if (n < static_cast<ssize_t>(sizeof(SRequest)) || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
    for (int i = 0; i < got.FdCount; ++i) close(got.Fds[i]);
    return false;
  }
  std::memcpy(&got.Request, buffer, sizeof got.Request);
  buffer[n] = '\0';
  got.Command = buffer + sizeof(SRequest);
  const SRequest& r = got.Request;
  if (r.Held < 0 || r.Passed < 0 || r.Passed > kMaxPassed || r.Held + r.Passed != got.FdCount) {
    for (int i = 0; i < got.FdCount; ++i) close(got.Fds[i]);
    return false;
  }
  // Above every number received and every target, so that placing one descriptor under its
  // number never overwrites another still to be placed.
  int above = kWatcherSocket + 1;
  for (int i = 0; i < got.FdCount; ++i) above = std::max(above, got.Fds[i] + 1);
  for (int i = 0; i < r.Passed; ++i) above = std::max(above, r.Target[i] + 1);
  for (int i = 0; i < got.FdCount; ++i) {
    const int high = fcntl(got.Fds[i], F_DUPFD_CLOEXEC, above);
    if (high < 0) {  // the command cannot be started as the run would: it is told why
      got.Error = errno;
      return true;
    }
    close(got.Fds[i]);
    got.Fds[i] = high;
  }
  return true;
}

// Starts the command as the run would have: its descriptors in place, the run's signal mask,
// the signals the run ignores ignored (the watcher ignores them meanwhile), the others at their
// defaults; in the run's process group.
int Start(const SReceived& got, pid_t& child) {
  const SRequest& r = got.Request;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int i = 0; i < r.Passed; ++i)
    posix_spawn_file_actions_adddup2(&files, got.Fds[r.Held + i], r.Target[i]);
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigemptyset(&mask);
  struct sigaction ignore = {}, before[65];
  bool changed[65] = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    if (r.Mask >> (sig - 1) & 1) sigaddset(&mask, sig);
    if (!CommandKeepsIgnored(sig, r.Ignored >> (sig - 1) & 1)) {
      sigaddset(&defaults, sig);
    } else if (sigaction(sig, nullptr, &before[sig]) == 0 && before[sig].sa_handler != SIG_IGN) {
      changed[sig] = sigaction(sig, &ignore, nullptr) == 0;
    }
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setpgroup(&attr, r.Group);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETPGROUP);
  char sh[] = "sh", c[] = "-c";
  char* argv[] = {sh, c, got.Command, nullptr};
  const int error = posix_spawn(&child, "/bin/sh", &files, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig)
    if (changed[sig]) sigaction(sig, &before[sig], nullptr);
  return error;
}

// Waits for the command's end or the run's; true when the run has gone.
bool WaitForCommand(pid_t command, bool& commandDone, int& status) {
  int commandFd = -1;
#ifdef SYS_pidfd_open
  commandFd = static_cast<int>(syscall(SYS_pidfd_open, command, 0));
#endif
  bool runGone = false;
  while (!commandDone && !runGone) {
    pollfd fds[2] = {{kWatcherSocket, POLLIN, 0}, {commandFd, POLLIN, 0}};
    // Without a descriptor for the command, a look every 20 ms; with one, a look every second
    // still reaps the orphans taken in meanwhile.
    const int ready = poll(fds, commandFd >= 0 ? 2 : 1, commandFd >= 0 ? 1000 : 20);
    Reap(command, commandDone, status);
    // The run sends nothing while its command runs: the socket is ready only at its end.
    runGone = ready > 0 && fds[0].revents != 0;
  }
  if (commandFd >= 0) close(commandFd);
  return runGone;
}

}  // namespace

void Watch(int, char**) {
  // Started with every signal blocked: the watcher ignores the terminal's and a job's signals
  // before it takes any, and a run that has gone may not take its report (SIGPIPE).
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < kWatcherIgnoresCount; ++i) sigaction(kWatcherIgnores[i], &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
  prctl(PR_SET_NAME, kWatcherName, 0, 0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  CloseOthers();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  static SReceived got;
  bool commandDone = false;
  int status = 0;
  for (;;) {
    // Between commands the watcher only reaps what ends of the programs it could not end, and
    // waits for the run's next command or its end.
    pollfd idle = {kWatcherSocket, POLLIN, 0};
    const int ready = poll(&idle, 1, 1000);
    Reap(0, commandDone, status);
    if (ready <= 0) continue;
    if (!Receive(got)) break;
    pid_t command = -1;
    SReply started;
    started.Error = got.Error != 0 ? got.Error : Start(got, command);
    // The watcher holds the locks until what the command started has ended; it gives the
    // command's descriptors to the command alone.
    for (int i = got.Request.Held; i < got.FdCount; ++i) close(got.Fds[i]);
    if (started.Error != 0) {
      started.Kind = SReply::kNotStarted;
      Send(started);
      for (int i = 0; i < got.Request.Held; ++i) close(got.Fds[i]);
      continue;
    }
    started.Pid = command;
    Send(started);
    SReply ended;
    ended.Kind = SReply::kEnded;
    commandDone = false;
    const bool runGone = WaitForCommand(command, commandDone, ended.Status);
    EndChildren(command, commandDone, ended.Status, &ended);
    for (int i = 0; i < got.Request.Held; ++i) close(got.Fds[i]);
    if (runGone) _exit(0);
    Send(ended);
  }
  // The run has gone: what is left in its session ends with it.
  EndChildren(0, commandDone, status, nullptr);
  _exit(0);
}

// This program started as a watcher is one before anything else of it runs: the C library
// passes the arguments to the functions it calls before main. Its parent must be the run it
// names, and the socket it was given one; a start that is not the run's ends at once.
__attribute__((constructor)) void StartAsWatcher(int argc, char** argv, char**) {
  if (argc != 3 || std::strcmp(argv[0], kWatcherName) != 0 ||
      std::strcmp(argv[1], kWatcherFlag) != 0)
    return;
  int type = 0;
  socklen_t len = sizeof type;
  if (std::atol(argv[2]) != static_cast<long>(getppid()) ||
      getsockopt(kWatcherSocket, SOL_SOCKET, SO_TYPE, &type, &len) != 0 ||
      type != SOCK_SEQPACKET)
    _exit(2);
  Watch(argc, argv);
}

}  // namespace console_command
