#pragma once
// Runs a user's command with "/bin/sh -c", as system() would, but passes its standard output
// and standard error on to the run's own through pipes. An open progress line is ended only
// when the command prints something, so that a silent command leaves the line whole; output
// that the console cannot take is dropped without troubling the command. The command gets the
// run's standard input, environment and working directory.
//
// Returns the command's wait status as system() does (decode with WIFEXITED and the like), or
// -1 when it could not be started. Returns once the command has ended; output that programs it
// left running in the background write later is not waited for. Main thread only.
int RunConsoleCommand(const char* command);
