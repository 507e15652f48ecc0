// The run's controlling terminal, lent to a user's command as a shell lends it to a job.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "foundation/console_command_parts.h"

namespace console_command {
namespace {

// The terminal's descriptor for the signal handler; -1 when none is lent.
volatile std::sig_atomic_t terminalFd = -1;

// The run's group becomes the foreground group when `group` is; true when it was. SIGTTOU is
// blocked.
bool TakeBack(int fd, pid_t group) {
  if (fd < 0 || group <= 0 || tcgetpgrp(fd) != group) return false;
  tcsetpgrp(fd, getpgrp());
  return true;
}

}  // namespace

CTerminal::CTerminal() {
  sigemptyset(&before_);
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return;
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before_);
  terminalFd = fd_;
}

CTerminal::~CTerminal() {
  if (fd_ < 0) return;
  terminalFd = -1;
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  close(fd_);
}

bool CTerminal::IsStandardInput() const {
  // Only the controlling terminal tells its session.
  return fd_ >= 0 && isatty(0) && tcgetsid(0) == getsid(0);
}

void CTerminal::GiveTo(pid_t group) {
  if (fd_ >= 0 && group > 0 && tcgetpgrp(fd_) == getpgrp()) tcsetpgrp(fd_, group);
}

bool CTerminal::TakeBack(pid_t group) { return console_command::TakeBack(fd_, group); }

void CTerminal::FollowStop(pid_t group) {
  TakeBack(group);
  // The run's group stops here, the run first (RunConsoleCommand runs on the main thread),
  // unless it ignores the signal.
  kill(0, SIGTSTP);
  // Continued: in the foreground (fg) the command gets the terminal again; in the background
  // (bg) it goes on there and stops again if it reads the terminal.
  GiveTo(group);
  // A group that cannot be stopped (an orphaned one) would otherwise stop and continue its
  // command over and over while it reads the terminal from the background.
  if (tcgetpgrp(fd_) != group) {
    const timespec pause = {0, 50000000};
    nanosleep(&pause, nullptr);
  }
  kill(-group, SIGCONT);
}

void TakeTerminalBackInHandler(pid_t group) { TakeBack(terminalFd, group); }

}  // namespace console_command
