#pragma once
#include <string>
#include <vector>

// Runs a user's command with "/bin/sh -c", as system() would, but passes its standard output
// and standard error on to the run's own through pipes. An open progress line is ended only
// when the command prints something, so that a silent command leaves the line whole; output
// that the console cannot take is dropped without troubling the command. The command gets the
// run's environment, working directory, process group, signal mask and inherited descriptors,
// and its standard input unless that is a terminal other than the run's controlling terminal
// (then /dev/null); the signals the run ignores stay ignored, the others are at their default
// actions, SIGPIPE and SIGXFSZ always.
//
// The command stays in the run's job, as a shell runs it: Ctrl-C, Ctrl-Z and the terminal's
// other signals reach the run and the command alike. The run's watcher, a child of the run in
// a process group of its own, starts the command and takes in the programs that the command
// leaves behind. Once the command has ended, however it ended, or once the run has gone,
// SIGKILL included, the watcher ends every program the command started that is still in the
// run's session (a program leaves it only with setsid), the command itself wherever it is, and
// waits for their end, kEndWaitSeconds at most, before this returns. A signal that ends the
// run meanwhile (HUP, INT, QUIT, TERM at their default actions) ends it once the watcher is
// done. When the watcher itself is lost, the run ends what the command left (it takes them in
// meanwhile) and reports the watcher lost.
//
// The descriptors in `heldByWatcher` (open lock files) are held by the watcher too while the
// command runs, so that the locks on them outlive a run killed by SIGKILL until what the
// command started has ended. When the command was ended by a signal, or its watcher was lost,
// the terminal's modes are those it had before the command, as a shell leaves them after a job
// killed by a signal. Main thread only.
struct SUnended {
  std::vector<std::string> Listed;  // "pid (program)"
  int More = 0;                     // beyond those listed
};
struct SCommandEnd {
  enum class EHow { Ended, NotStarted, WatcherLost } How = EHow::NotStarted;
  int Status = 0;         // Ended: the command's wait status (decode with WIFEXITED and the like)
  int WatcherSignal = 0;  // WatcherLost: the signal that ended the watcher, 0 when not known
  std::string Reason;     // NotStarted: the system's reason
  SUnended Unended;       // Ended: programs that could not be ended (not permitted, or still
                          // there after the wait)
};
SCommandEnd RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher = {});

// The signal that ended a command of wait status `status`, or 0. The shell reports a program
// of the command that a signal n ended, when the shell itself goes on to its end, as exit
// status 128 + n: such a status (129 to 128 + the highest signal) counts.
int EndingSignal(int status);

// How long the programs left by a command are waited for once they have been sent SIGKILL.
constexpr int kEndWaitSeconds = 5;
