// A closed or broken console never ends a run.
#include "foundation/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// A handler that does nothing: the failed write returns EPIPE to its caller. Unlike SIG_IGN,
// a handler does not pass on to the commands the run starts.
void OnBrokenPipe(int) {}

// Puts /dev/null under descriptor fd (closed or open).
void ToDevNull(int fd, int flags) {
  const int null = open("/dev/null", flags | O_CLOEXEC);
  if (null < 0 || null == fd) {
    // It took the closed descriptor's place: it must pass on to commands like any console.
    if (null == fd) fcntl(fd, F_SETFD, 0);
    return;
  }
  dup2(null, fd);
  close(null);
}

}  // namespace

void KeepRunningWithoutConsole() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0) ToDevNull(fd, fd == 0 ? O_RDONLY : O_WRONLY);
  struct sigaction sa = {};
  sa.sa_handler = OnBrokenPipe;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &sa, nullptr);
}

void DropBrokenConsole() {
  FILE* const streams[] = {stdout, stderr};
  for (FILE* s : streams) {
    if (!std::ferror(s)) continue;
    ToDevNull(fileno(s), O_WRONLY);
    std::clearerr(s);
  }
}
