// A closed or broken console never ends a run.
#include "foundation/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "foundation/globals.h"
#include "foundation/messages.h"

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

// The write end of a pipe or socket whose reader is gone: later writes fail with EPIPE.
bool ReaderLeft(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return false;
  pollfd p = {fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

// A console stream: standard output or error written through the run's own writer, which keeps
// the reason of the first failed write. The C library's stream keeps only that one failed.
struct SConsole {
  int Fd;
  const char* Name;
  FILE* File;
  int Err;          // the reason of the first failed write since the last look; 0: none
  int Reason;       // the failure that waits for the report; 0: none
};
SConsole consoles[2] = {{STDOUT_FILENO, "Standard output", nullptr, 0, 0},
                        {STDERR_FILENO, "Standard error", nullptr, 0, 0}};

ssize_t WriteConsole(void* cookie, const char* buf, size_t size) {
  auto* c = static_cast<SConsole*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(c->Fd, buf + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (c->Err == 0) c->Err = n < 0 ? errno : EIO;
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

// Puts the console stream of c in place of the C library's (stdout or stderr), with the same
// buffering: by lines on a terminal, whole buffers elsewhere; standard error unbuffered.
FILE* OpenConsole(SConsole& c, int buffering) {
  cookie_io_functions_t io{nullptr, WriteConsole, nullptr, nullptr};
  c.File = fopencookie(&c, "w", io);
  if (c.File) setvbuf(c.File, nullptr, buffering, 0);
  return c.File;
}

bool reporting = false;  // Warn below comes back here

void ReportConsoleErrors() {
  if (!rptfp || reporting) return;
  reporting = true;
  for (SConsole& c : consoles) {
    if (c.Reason == 0) continue;
    const int reason = c.Reason;
    c.Reason = 0;
    Warn("%s - %s could not be written (%s); the run goes on without it.\n", WarnTag, c.Name,
         std::strerror(reason));
    ++NoWarn;
  }
  reporting = false;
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
  // Nothing has been written yet: the C library's streams hold nothing.
  if (FILE* out = OpenConsole(consoles[0], isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF))
    stdout = out;
  if (FILE* err = OpenConsole(consoles[1], _IONBF)) stderr = err;
}

void DropBrokenConsole() {
  for (SConsole& c : consoles) {
    // Before KeepRunningWithoutConsole (or without it) the C library's stream is the console.
    FILE* const file = c.Fd == STDOUT_FILENO ? stdout : stderr;
    if (!std::ferror(file)) continue;
    const int err = file == c.File ? c.Err : errno;
    c.Err = 0;
    const bool readerLeft = err == EPIPE || ReaderLeft(c.Fd);
    ToDevNull(c.Fd, O_WRONLY);
    std::clearerr(file);
    if (!readerLeft) c.Reason = err != 0 ? err : EIO;
  }
  ReportConsoleErrors();
}
