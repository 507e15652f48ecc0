// A user's command whose output continues the run's console.
#include "system/console_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/console.h"
#include "foundation/messages.h"
#include "system/console_command_parts.h"

extern char** environ;

namespace {

using console_command::SWatcherReport;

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

// While a command runs, a signal that ends the run (HUP, INT, QUIT, TERM at their default
// actions) first tells the watcher that the run is going and waits for it to have ended what
// the command started: a shell that waits for the run finds nothing of it left. The signal then
// ends the run as it would have.
class CEndWithRun {
 public:
  CEndWithRun(pid_t watcher, int aliveFd) {
    aliveFd_ = aliveFd;
    watcher_ = watcher;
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
    watcher_ = -1;
    aliveFd_ = -1;
  }
  CEndWithRun(const CEndWithRun&) = delete;
  CEndWithRun& operator=(const CEndWithRun&) = delete;

 private:
  static constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
  static void Handle(int sig) {
    if (aliveFd_ >= 0) close(aliveFd_);
    // A watcher that cannot go on (stopped) is not waited for beyond its own bound.
    const timespec pause = {0, 2000000};
    for (int k = 0; watcher_ > 0 && k < (kEndWaitSeconds + 2) * 500; ++k) {
      const pid_t done = waitpid(watcher_, nullptr, WNOHANG);
      if (done == watcher_ || (done < 0 && errno != EINTR)) break;
      nanosleep(&pause, nullptr);
    }
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once the handler returns
  }
  static volatile std::sig_atomic_t watcher_, aliveFd_;
  struct sigaction before_[kCount];
  bool set_[kCount];
};
volatile std::sig_atomic_t CEndWithRun::watcher_ = -1;
volatile std::sig_atomic_t CEndWithRun::aliveFd_ = -1;

void ClosePair(int p[2]) {
  for (int i = 0; i < 2; ++i)
    if (p[i] >= 0) close(p[i]);
}

// Reads the watcher's report; false when the watcher ended without one.
bool ReadReport(int fd, SWatcherReport& report) {
  char* p = reinterpret_cast<char*>(&report);
  std::size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n = read(fd, p + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Relays the command's output until the watcher reports, then what the pipes hold at that
// moment: a program that could not be ended may write on, and is not waited for.
bool Collect(SRelay (&relays)[2], int reportFd, SWatcherReport& report) {
  for (SRelay& r : relays) fcntl(r.Fd, F_SETFL, fcntl(r.Fd, F_GETFL) | O_NONBLOCK);
  bool reported = false;
  for (;;) {
    pollfd fds[3] = {{reportFd, POLLIN, 0}};
    int n = 1;
    for (const SRelay& r : relays)
      if (r.Fd >= 0) fds[n++] = {r.Fd, POLLIN, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      reported = ReadReport(reportFd, report);
      break;
    }
    for (int i = 1; i < n; ++i)
      if (fds[i].revents != 0)
        for (SRelay& r : relays)
          if (r.Fd == fds[i].fd && Relay(r) == ERelay::End) {
            close(r.Fd);
            r.Fd = -1;
          }
  }
  for (SRelay& r : relays) {
    // At most a pipe's fill or two: what was written before the end.
    for (int k = 0; k < 32 && r.Fd >= 0 && Relay(r) == ERelay::Passed; ++k) {
    }
    if (r.Fd >= 0) close(r.Fd);
    r.Fd = -1;
  }
  return reported;
}

}  // namespace

int EndingSignal(int status) {
  if (status == -1) return 0;
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return code > 128 && code - 128 < NSIG ? code - 128 : 0;
}

int RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher,
                      SUnended* unended) {
  int out[2] = {-1, -1}, err[2] = {-1, -1}, alive[2] = {-1, -1}, report[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      pipe2(alive, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    for (int* p : {out, err, alive, report}) ClosePair(p);
    return -1;
  }
  // The watcher's descriptors pass to it (a dup2 onto itself clears close-on-exec in the child
  // only); the run's other descriptors pass as they pass to any program it starts.
  std::vector<int> passed = {alive[0], report[1], out[1], err[1]};
  passed.insert(passed.end(), heldByWatcher.begin(), heldByWatcher.end());
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd : passed) posix_spawn_file_actions_adddup2(&files, fd, fd);
  // The watcher starts with every signal blocked and passes the run's mask on to the command.
  sigset_t all, mask;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  unsigned long long maskBits = 0;
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig)
    if (sigismember(&mask, sig) == 1) maskBits |= 1ULL << (sig - 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigmask(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  char maskText[24];
  std::snprintf(maskText, sizeof maskText, "%llx", maskBits);
  std::vector<std::string> args = {console_command::kWatcherName,
                                   console_command::kWatcherMark,
                                   std::to_string(alive[0]),
                                   std::to_string(report[1]),
                                   std::to_string(out[1]),
                                   std::to_string(err[1]),
                                   console_command::StandardInputIsOtherTerminal() ? "1" : "0",
                                   maskText,
                                   std::to_string(heldByWatcher.size())};
  for (int fd : heldByWatcher) args.push_back(std::to_string(fd));
  args.push_back(command);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const console_command::CTerminalModes modes;

  pid_t watcher = -1;
  if (posix_spawn(&watcher, "/proc/self/exe", &files, &attr, argv.data(), environ) != 0)
    watcher = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  for (int fd : {out[1], err[1], alive[0], report[1]}) close(fd);
  SWatcherReport got;
  SRelay relays[2] = {{out[0], stdout}, {err[0], stderr}};
  bool reported = false;
  if (watcher > 0) {
    const CEndWithRun endWithRun(watcher, alive[1]);
    reported = Collect(relays, report[0], got);
    while (waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
  } else {
    for (const SRelay& r : relays) close(r.Fd);
  }
  close(report[0]);
  close(alive[1]);
  if (!reported || !got.Started) return -1;

  const int status = got.Status;
  if (EndingSignal(status) != 0) modes.Restore();
  if (unended) {
    for (int i = 0; i < got.LeftCount && i < SWatcherReport::kMaxLeft; ++i)
      unended->Listed.push_back(std::to_string(got.Left[i].Pid) + " (" + got.Left[i].Name + ")");
    unended->More = got.LeftCount - static_cast<int>(unended->Listed.size());
  }
  return status;
}
