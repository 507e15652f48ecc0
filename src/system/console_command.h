#pragma once
#include <string>
#include <vector>

// Runs a user's command with "/bin/sh -c", as system() would, but passes its standard output
// and standard error on to the run's own through pipes. An open progress line is ended only
// when the command prints something, so that a silent command leaves the line whole; output
// that the console cannot take is dropped without troubling the command. The command gets the
// run's environment, working directory, process group and signal mask, and its standard input
// unless that is a terminal other than the run's controlling terminal (then /dev/null); the
// signals the run ignores stay ignored, the others are at their default actions, SIGPIPE and
// SIGXFSZ always.
//
// The command stays in the run's job, as a shell runs it: Ctrl-C, Ctrl-Z and the terminal's
// other signals reach the run and the command alike. A watcher, a child of the run, starts the
// command and takes in the programs that the command leaves behind. Once the command has ended,
// however it ended, or once the run has gone, SIGKILL included, the watcher ends every program
// the command started that is still in the run's session (a program leaves it only with setsid)
// and waits for their end, kEndWaitSeconds at most, before this returns. A signal that ends the
// run meanwhile (HUP, INT, QUIT, TERM at their default actions) ends it once the watcher is done.
//
// The descriptors in `heldByWatcher` (open lock files) are held by the watcher too, so that the
// locks on them outlive a run killed by SIGKILL until what the command started has ended.
//
// Returns the command's wait status as system() does (decode with WIFEXITED and the like), or
// -1 when it could not be started. `unended`, when given, receives every program that could not
// be ended: one the run may not signal, or one still there after the
// wait. When the command was ended by a signal, the terminal's modes are those it had before
// the command, as a shell leaves them after a job killed by a signal. Main thread only.
struct SUnended {
  std::vector<std::string> Listed;  // "pid (program)"
  int More = 0;                     // beyond those listed
};
int RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher = {},
                      SUnended* unended = nullptr);

// The signal that ended the command of RunConsoleCommand's status `status` (-1: it did not
// run), or 0. The shell reports a program of the command that a signal n ended, when the shell
// itself goes on to its end, as exit status 128 + n: such a status (129 to 128 + the highest
// signal) counts.
int EndingSignal(int status);

// How long the programs left by a command are waited for once they have been sent SIGKILL.
constexpr int kEndWaitSeconds = 5;
