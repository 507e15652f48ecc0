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

}  // namespace

int RunConsoleCommand(const char* command) {
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ClosePipe(out);
    ClosePipe(err);
    return -1;
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, err[1], 2);
  // The command gets the default action of SIGPIPE, whatever the run does with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  char sh[] = "sh", c[] = "-c";
  char* argv[] = {sh, c, const_cast<char*>(command), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &files, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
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
  return status;
}
