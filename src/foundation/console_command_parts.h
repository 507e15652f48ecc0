#pragma once
// The parts of RunConsoleCommand, one job each: the terminal lent to the command, the command
// started in a process group with its watcher, and that group ended. Main thread only.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <vector>

namespace console_command {

// The run's controlling terminal while a command runs. A shell hands the terminal to the job
// it runs in the foreground; the command's group is such a job of the run: it gets the
// terminal while the run has it, so that it may prompt and read there, and the run takes it
// back when the command has stopped or ended. SIGTTOU is blocked in the run meanwhile: as a
// background process it still sets the foreground group and writes the command's output.
class CTerminal {
 public:
  CTerminal();   // no terminal when the run has no controlling terminal
  ~CTerminal();  // takes the terminal back from the command's group
  CTerminal(const CTerminal&) = delete;
  CTerminal& operator=(const CTerminal&) = delete;

  bool Present() const { return fd_ >= 0; }
  // The command reads standard input when it is this terminal; a terminal that is not the
  // run's controlling terminal would keep it waiting for ever.
  bool IsStandardInput() const;
  // The signal mask that the command starts with: the run's own, SIGTTOU unblocked.
  const sigset_t* CommandMask() const { return fd_ >= 0 ? &before_ : nullptr; }
  // Makes `group` the foreground group when the run's group is.
  void GiveTo(pid_t group);
  // The run's group becomes the foreground group again when `group` is; true when it was.
  bool TakeBack(pid_t group);
  // The command's group has stopped (Ctrl-Z, or reading the terminal while in the
  // background): the run takes the terminal back and stops its own group, as the terminal
  // stops a foreground job, so that its shell sees the job stopped. Once continued, it gives
  // the terminal back when it is in the foreground again, and continues the command's group.
  void FollowStop(pid_t group);

 private:
  int fd_ = -1;
  sigset_t before_;  // the mask before SIGTTOU was blocked
};

// The terminal back to the run's group from a signal handler, when `group` holds it.
void TakeTerminalBackInHandler(pid_t group);

// A command running in a process group of its own.
struct SGroup {
  pid_t Command = -1;
  pid_t Id = 0;          // the group
  pid_t Watcher = -1;    // leads the group; -1 without one
  int WatcherPipe = -1;  // its end held by the run
};

// Starts the command ("/bin/sh -c command") in a group led by a watcher that ends the group
// when the run ends, or in a group of its own when no watcher could be started. The
// descriptors `held` are held by the watcher too. `mask`, when given, is the command's signal
// mask. Before the command starts, the group gets the terminal. False when the command could
// not be started.
bool StartInGroup(const char* command, const posix_spawn_file_actions_t* files,
                  const std::vector<int>& held, const sigset_t* mask, CTerminal& terminal,
                  SGroup& g);

// Ends every process left in the group (programs the command left in the background, the
// watcher) and waits, a few seconds at most, until none of them lives.
void EndGroup(SGroup& g);

// While it lives, a signal that ends the run (SIGHUP, SIGINT, SIGTERM) ends the command's
// group first and takes the terminal back. A signal that the run ignores (nohup) stays
// ignored, for the command too.
class CEndCommandWithRun {
 public:
  CEndCommandWithRun();
  ~CEndCommandWithRun();
  CEndCommandWithRun(const CEndCommandWithRun&) = delete;
  CEndCommandWithRun& operator=(const CEndCommandWithRun&) = delete;
  // The group that the handler ends; 0 for none.
  static void SetGroup(pid_t group);

 private:
  bool set_[3];
};

}  // namespace console_command
