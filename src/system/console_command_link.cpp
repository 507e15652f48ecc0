// The run's side of its commands' watcher: started once, at the first command, and waited for
// at the run's end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "system/console_command.h"
#include "system/console_command_parts.h"

extern char** environ;

namespace console_command {
namespace {

// A signal handler reads them: plain numbers.
volatile std::sig_atomic_t gWatcher = -1;
volatile std::sig_atomic_t gSocket = -1;
volatile std::sig_atomic_t gOwner = 0;   // the process that started the watcher
volatile std::sig_atomic_t gEnding = 0;  // a signal that ends the run is being handled

// Tells the watcher that the run is going, and waits for it to have ended what is left, a
// bounded time: a watcher that cannot go on (stopped) is not waited for beyond its own bound.
// From a signal handler, which any of the run's threads may run, the socket is shut down rather
// than closed: the main thread may be waiting on it, and it must not take the watcher's going
// for a loss (Lost holds it instead). Safe in a signal handler.
void EndAndWait(bool fromHandler) {
  if (gOwner != getpid()) return;
  if (fromHandler) gEnding = 1;
  if (gSocket >= 0) {
    if (fromHandler) {
      shutdown(gSocket, SHUT_RDWR);
    } else {
      close(gSocket);
      gSocket = -1;
    }
  }
  const timespec pause = {0, 1000000};
  for (int k = 0; gWatcher > 0 && k < (kEndWaitSeconds + 2) * 1000; ++k) {
    const pid_t done = waitpid(gWatcher, nullptr, WNOHANG);
    if (done == gWatcher || (done < 0 && errno != EINTR)) break;
    nanosleep(&pause, nullptr);
  }
  gWatcher = -1;
}

void EndAtExit() { EndAndWait(false); }

}  // namespace

bool CWatcherLink::Start() {
  if (gOwner == getpid() && gWatcher > 0) return true;
  // A forked copy of a run holds its parent's end of the socket: it is its parent's.
  if (gOwner != getpid() && gSocket >= 0) close(gSocket);
  gSocket = gWatcher = -1;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // A dup2 onto itself clears close-on-exec in the child only.
  posix_spawn_file_actions_adddup2(&files, sv[1], kWatcherSocket);
  // The watcher starts with every signal blocked, in a process group of its own.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigmask(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::string name = kWatcherName, flag = kWatcherFlag, run = std::to_string(getpid());
  char* argv[] = {&name[0], &flag[0], &run[0], nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, "/proc/self/exe", &files, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  close(sv[1]);
  if (error != 0) {
    close(sv[0]);
    errno = error;
    return false;
  }
  static bool registered = false;
  if (!registered) registered = std::atexit(EndAtExit) == 0;
  gSocket = sv[0];
  gWatcher = pid;
  gOwner = getpid();
  return true;
}

bool CWatcherLink::Request(const SRequest& request, const std::vector<int>& fds,
                           const std::string& command) {
  std::vector<char> body(sizeof request + command.size());
  std::memcpy(body.data(), &request, sizeof request);
  std::memcpy(body.data() + sizeof request, command.data(), command.size());
  iovec iov = {body.data(), body.size()};
  msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
  if (!fds.empty()) {
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  }
  ssize_t n;
  do n = sendmsg(gSocket, &msg, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(body.size());
}

int CWatcherLink::Socket() { return gOwner == getpid() ? static_cast<int>(gSocket) : -1; }

bool CWatcherLink::Next(SReply& reply) {
  ssize_t n;
  do n = recv(gSocket, &reply, sizeof reply, 0);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof reply);
}

int CWatcherLink::Lost() {
  // The watcher goes because a signal is ending the run on another thread, which ends the
  // process once the watcher has ended what the command left: nothing more to do here.
  while (gEnding) pause();
  if (gSocket >= 0) close(gSocket);
  gSocket = -1;
  // A watcher that broke off its reply is ended here; one already ended keeps its signal.
  kill(gWatcher, SIGKILL);
  int status = 0;
  pid_t done;
  do done = waitpid(gWatcher, &status, 0);
  while (done < 0 && errno == EINTR);
  gWatcher = -1;
  return done > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void CWatcherLink::EndFromHandler() { EndAndWait(true); }

}  // namespace console_command
