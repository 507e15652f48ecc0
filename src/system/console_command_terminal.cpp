// The run's controlling terminal around a user's command: its modes kept and put back.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "system/console_command_parts.h"

namespace console_command {
namespace {

// Standard input is the run's controlling terminal: only that one tells the run's session.
bool StandardInputIsControlling() { return isatty(0) && tcgetsid(0) == getsid(0); }

}  // namespace

bool StandardInputIsOtherTerminal() { return isatty(0) && !StandardInputIsControlling(); }

CTerminalModes::CTerminalModes() {
  if (StandardInputIsControlling()) {
    fd_ = 0;
  } else {
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    own_ = fd_ >= 0;
  }
  // Modes read while another job has the terminal are that job's, not the run's.
  kept_ = fd_ >= 0 && tcgetpgrp(fd_) == getpgrp() && tcgetattr(fd_, &modes_) == 0;
}

CTerminalModes::~CTerminalModes() {
  if (own_) close(fd_);
}

void CTerminalModes::Restore() const {
  // A run in the background leaves the terminal to the job in the foreground, as a shell does.
  if (!kept_ || tcgetpgrp(fd_) != getpgrp()) return;
  // Blocked, SIGTTOU cannot stop the run should it have just been moved to the background.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  tcsetattr(fd_, TCSANOW, &modes_);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace console_command
