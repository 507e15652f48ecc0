#pragma once
#include <vector>

// Runs a user's command with "/bin/sh -c", as system() would, but passes its standard output
// and standard error on to the run's own through pipes. An open progress line is ended only
// when the command prints something, so that a silent command leaves the line whole; output
// that the console cannot take is dropped without troubling the command. The command gets the
// run's environment and working directory, and its standard input unless that is a terminal
// other than the run's controlling terminal (then /dev/null), with SIGPIPE and SIGXFSZ at their
// default actions.
//
// The command runs in a process group of its own, which does not outlive the run: a SIGHUP,
// SIGINT or SIGTERM that ends the run while the command runs ends the group first, and a
// watcher in the group ends it when the run ends in any other way (SIGKILL). When the command
// has ended, however it ended, the programs it left running in its group are ended too before
// this returns. Programs that leave the group (setsid) are not reached.
//
// On the run's controlling terminal the group is the run's job as a shell's job is the
// shell's: it has the terminal while the run has it in the foreground, and a command that
// stops (Ctrl-Z) stops the run's group with it until both are continued; a command ended by
// SIGINT while it had the terminal (Ctrl-C) sends SIGINT on to the run's group.
//
// The descriptors in `heldByWatcher` (open lock files) are held by the watcher too, so that the
// locks on them outlive a run killed by SIGKILL until the command's group has been ended.
//
// Returns the command's wait status as system() does (decode with WIFEXITED and the like), or
// -1 when it could not be started. Main thread only.
int RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher = {});
