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
#include "foundation/console_command_parts.h"
#include "foundation/messages.h"

namespace {

using console_command::CTerminal;
using console_command::SGroup;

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

// Relays the command's output until the command has ended and returns its wait status (-1
// when it could not be waited for). A command that stops takes the run with it (FollowStop).
int Collect(SRelay (&relays)[2], SGroup& g, CTerminal& terminal) {
  for (SRelay& r : relays) fcntl(r.Fd, F_SETFL, fcntl(r.Fd, F_GETFL) | O_NONBLOCK);
  const int stops = terminal.Present() ? WUNTRACED : 0;
  for (;;) {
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
    int status = 0;
    pid_t done;
    do done = waitpid(g.Command, &status, stops | (open ? WNOHANG : 0));
    while (done < 0 && errno == EINTR);
    if (done < 0) return -1;
    if (done == g.Command && WIFSTOPPED(status))
      terminal.FollowStop(g.Id);
    else if (done == g.Command)
      return status;
  }
}

}  // namespace

int RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher) {
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ClosePipe(out);
    ClosePipe(err);
    return -1;
  }
  CTerminal terminal;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // A terminal other than the run's own would keep the command waiting for ever.
  if (isatty(0) && !terminal.IsStandardInput())
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, err[1], 2);

  const console_command::CEndCommandWithRun endWithRun;
  SGroup group;
  const bool started = console_command::StartInGroup(command, &files, heldByWatcher,
                                                     terminal.CommandMask(), terminal, group);
  posix_spawn_file_actions_destroy(&files);
  close(out[1]);
  close(err[1]);
  if (!started) {
    close(out[0]);
    close(err[0]);
    return -1;
  }
  SRelay relays[2] = {{out[0], stdout}, {err[0], stderr}};
  const int status = Collect(relays, group, terminal);
  const bool heldTerminal = terminal.TakeBack(group.Id);
  // Nothing that the command started is left to write into the run's files.
  console_command::EndGroup(group);
  // What the command wrote just before it ended.
  for (SRelay& r : relays)
    if (r.Fd >= 0) {
      Relay(r);
      close(r.Fd);
    }
  // A Ctrl-C typed while the command held the terminal reached the command's group only; had
  // the run's group held the terminal, it would have ended that group: the run and a script
  // that started it. So the run's group gets it now, as it gets a stop (FollowStop); a process
  // that ignores the signal goes on.
  if (heldTerminal && status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
    kill(0, SIGINT);
  return status;
}
