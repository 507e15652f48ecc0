#pragma once
#include <vector>

// Runs a user's command with "/bin/sh -c", as system() would, but passes its standard output
// and standard error on to the run's own through pipes. An open progress line is ended only
// when the command prints something, so that a silent command leaves the line whole; output
// that the console cannot take is dropped without troubling the command. The command gets the
// run's environment and working directory, and its standard input unless that is a terminal
// (then /dev/null), with SIGPIPE and SIGXFSZ at their default actions.
//
// The command runs in a process group of its own, which does not outlive the run: a SIGHUP,
// SIGINT or SIGTERM that ends the run while the command runs ends the group first, and a
// watcher in the group ends it when the run ends in any other way (SIGKILL). Programs that
// leave the group (setsid) are not reached.
//
// The descriptors in `heldByWatcher` (open lock files) are held by the watcher too, so that the
// locks on them outlive a run killed by SIGKILL until the command's group has been ended.
//
// Returns the command's wait status as system() does (decode with WIFEXITED and the like), or
// -1 when it could not be started. Returns once the command has ended; output that programs it
// left running in the background write later is not waited for. Main thread only.
int RunConsoleCommand(const char* command, const std::vector<int>& heldByWatcher = {});
