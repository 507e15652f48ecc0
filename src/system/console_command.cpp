// A user's command whose output continues the run's console.
#include "system/console_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/console.h"
#include "foundation/messages.h"
#include "system/console_command_parts.h"
#include "system/process_table.h"

namespace {

using console_command::CWatcherLink;
using console_command::SReply;
using console_command::SRequest;

// One pipe from the command to one of the run's streams.
struct SRelay {
  int Fd;  // read end; -1 once it reached its end
  FILE* To;
};

enum class ERelay { Passed, Empty, End };

// Passes on one read's worth of what the pipe holds: a program that writes without pause must
// not keep the run from seeing the command's end. A console write that fails is dropped.
ERelay Relay(SRelay& r) {
  char buf[65536];
  ssize_t n;
  do n = read(r.Fd, buf, sizeof buf);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ERelay::Empty;
  if (n <= 0) return ERelay::End;
  // The command's first words start on a line of their own.
  EndProgressLine();
  std::fflush(stdout);
  std::fwrite(buf, 1, static_cast<std::size_t>(n), r.To);
  std::fflush(r.To);
  DropBrokenConsole();
  return ERelay::Passed;
}

// Passes on what the pipes hold once the command and its programs have ended, then closes them:
// at most a pipe's fill or two, since a program that could not be ended may write on.
void Drain(SRelay (&relays)[2]) {
  for (SRelay& r : relays) {
    for (int k = 0; k < 32 && r.Fd >= 0 && Relay(r) == ERelay::Passed; ++k) {
    }
    if (r.Fd >= 0) close(r.Fd);
    r.Fd = -1;
  }
}

// While a command runs, a signal that ends the run (HUP, INT, QUIT, TERM at their default
// actions) first tells the watcher that the run is going and waits for it to have ended what
// the command started: a shell that waits for the run finds nothing of it left. The signal then
// ends the run as it would have.
class CEndWithRun {
 public:
  CEndWithRun() {
    struct sigaction sa = {};
    sa.sa_handler = Handle;
    sigfillset(&sa.sa_mask);
    for (int i = 0; i < kCount; ++i) {
      set_[i] = sigaction(kSignals[i], nullptr, &before_[i]) == 0 &&
                (before_[i].sa_flags & SA_SIGINFO) == 0 && before_[i].sa_handler == SIG_DFL;
      if (set_[i]) sigaction(kSignals[i], &sa, nullptr);
    }
  }
  ~CEndWithRun() {
    for (int i = 0; i < kCount; ++i)
      if (set_[i]) sigaction(kSignals[i], &before_[i], nullptr);
  }
  CEndWithRun(const CEndWithRun&) = delete;
  CEndWithRun& operator=(const CEndWithRun&) = delete;

 private:
  static constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
  static void Handle(int sig) {
    CWatcherLink::EndFromHandler();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once the handler returns
  }
  struct sigaction before_[kCount];
  bool set_[kCount];
};

// The run takes in what its watcher leaves should the watcher be lost (a child subreaper),
// while a command runs.
class CTakeInOrphans {
 public:
  CTakeInOrphans() {
    prctl(PR_GET_CHILD_SUBREAPER, &before_, 0, 0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  }
  ~CTakeInOrphans() { prctl(PR_SET_CHILD_SUBREAPER, before_, 0, 0, 0); }
  CTakeInOrphans(const CTakeInOrphans&) = delete;
  CTakeInOrphans& operator=(const CTakeInOrphans&) = delete;

 private:
  int before_ = 0;
};

// The run's pass over what a lost watcher left it: SIGKILL to each child in the run's session
// and to the command wherever it is; ended ones are reaped.
struct SAdopted {
  long Session;
  long Command;
  int Living = 0;
};

void EndAdopted(long pid, void* context) {
  SAdopted& a = *static_cast<SAdopted*>(context);
  SProcStat p;
  if (!ReadProcStat(pid, p) || (p.Session != a.Session && pid != a.Command)) return;
  // Reaped, it has handed its own children over: one more pass finds them.
  if (p.State == 'Z' || p.State == 'X') {
    waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
    ++a.Living;
    return;
  }
  kill(static_cast<pid_t>(pid), SIGKILL);
  ++a.Living;
}

// Ends what the command left once its watcher was lost: the run took it in meanwhile.
void EndWhatTheWatcherLeft(pid_t command) {
  const timespec pause = {0, 2000000};
  for (int k = 0; k < kEndWaitSeconds * 500; ++k) {
    SAdopted pass{getsid(0), command};
    ForEachChild(EndAdopted, &pass);
    if (pass.Living == 0) break;
    nanosleep(&pause, nullptr);
  }
}

// The request for the watcher: the run's signals, mask and group, and the descriptors the
// command gets (its output pipes, the run's input and the run's other inheritable descriptors)
// after the ones the watcher holds.
SRequest MakeRequest(const std::vector<int>& held, int out, int err, std::vector<int>& fds) {
  SRequest r;
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig) {
    struct sigaction sa;
    if (sig != SIGKILL && sig != SIGSTOP && sigaction(sig, nullptr, &sa) == 0 &&
        (sa.sa_flags & SA_SIGINFO) == 0 && sa.sa_handler == SIG_IGN)
      r.Ignored |= 1ULL << (sig - 1);
  }
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig)
    if (sigismember(&mask, sig) == 1) r.Mask |= 1ULL << (sig - 1);
  r.Group = getpgrp();
  fds = held;
  r.Held = static_cast<int>(held.size());
  auto pass = [&](int fd, int target) {
    if (r.Passed == console_command::kMaxPassed) return;
    fds.push_back(fd);
    r.Target[r.Passed++] = target;
  };
  pass(out, 1);
  pass(err, 2);
  if (!console_command::StandardInputIsOtherTerminal() && fcntl(0, F_GETFD) >= 0) pass(0, 0);
  // Descriptors the run inherited without close-on-exec pass on, as to any program it starts.
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int listing = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
      char* end;
      const long fd = std::strtol(e->d_name, &end, 10);
      if (*end != '\0' || fd < 3 || fd == listing ||
          std::find(held.begin(), held.end(), fd) != held.end())
        continue;
      const int flags = fcntl(static_cast<int>(fd), F_GETFD);
      if (flags >= 0 && (flags & FD_CLOEXEC) == 0) pass(static_cast<int>(fd), static_cast<int>(fd));
    }
    closedir(dir);
  }
  return r;
}

enum class EOutcome { Ended, NotStarted, Lost };

// Relays the command's output until the watcher reports its end (or that it could not start
// it), or is lost.
EOutcome Collect(SRelay (&relays)[2], SReply& reply, pid_t& command) {
  for (SRelay& r : relays) fcntl(r.Fd, F_SETFL, fcntl(r.Fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    pollfd fds[3] = {{CWatcherLink::Socket(), POLLIN, 0}};
    int n = 1;
    for (const SRelay& r : relays)
      if (r.Fd >= 0) fds[n++] = {r.Fd, POLLIN, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR) return EOutcome::Lost;
    if (fds[0].revents != 0) {
      if (!CWatcherLink::Next(reply)) return EOutcome::Lost;
      if (reply.Kind == SReply::kNotStarted) return EOutcome::NotStarted;
      if (reply.Kind == SReply::kEnded) return EOutcome::Ended;
      command = reply.Pid;
      continue;
    }
    for (int i = 1; i < n; ++i)
      if (fds[i].revents != 0)
        for (SRelay& r : relays)
          if (r.Fd == fds[i].fd && Relay(r) == ERelay::End) {
            close(r.Fd);
            r.Fd = -1;
          }
  }
}

void ClosePair(int p[2]) {
  for (int i = 0; i < 2; ++i)
    if (p[i] >= 0) close(p[i]);
}

}  // namespace

int EndingSignal(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return code > 128 && code - 128 < NSIG ? code - 128 : 0;
}

SCommandEnd RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher) {
  SCommandEnd end;
  if (std::strlen(command) > console_command::kMaxCommand) {
    end.Reason = std::strerror(E2BIG);
    return end;
  }
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!CWatcherLink::Start() || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    end.Reason = std::strerror(errno);
    ClosePair(out);
    ClosePair(err);
    return end;
  }
  std::vector<int> fds;
  const SRequest request = MakeRequest(heldByWatcher, out[1], err[1], fds);
  const console_command::CTerminalModes modes;
  const CTakeInOrphans takeIn;
  SRelay relays[2] = {{out[0], stdout}, {err[0], stderr}};
  SReply reply;
  pid_t started = 0;
  EOutcome outcome = EOutcome::Lost;
  {
    const CEndWithRun endWithRun;
    const bool sent = CWatcherLink::Request(request, fds, command);
    close(out[1]);
    close(err[1]);
    if (sent) outcome = Collect(relays, reply, started);
  }
  if (outcome == EOutcome::Lost) {
    end.How = SCommandEnd::EHow::WatcherLost;
    end.WatcherSignal = CWatcherLink::Lost();
    EndWhatTheWatcherLeft(started);
    Drain(relays);
    modes.Restore();
    return end;
  }
  Drain(relays);
  if (outcome == EOutcome::NotStarted) {
    end.Reason = std::strerror(reply.Error);
    return end;
  }
  end.How = SCommandEnd::EHow::Ended;
  end.Status = reply.Status;
  if (EndingSignal(end.Status) != 0) modes.Restore();
  for (int i = 0; i < reply.LeftCount && i < SReply::kMaxLeft; ++i)
    end.Unended.Listed.push_back(std::to_string(reply.Left[i].Pid) + " (" +
                                 reply.Left[i].Name + ")");
  end.Unended.More = reply.LeftCount - static_cast<int>(end.Unended.Listed.size());
  return end;
}
