#pragma once
// Which signals a user's command (the run-loop command, an external_bv command) gets at their
// default actions: as under a shell, every signal the run does not ignore, and SIGPIPE and
// SIGXFSZ always. The run ignores SIGXFSZ so that its own write past a file-size limit fails
// and it stops naming the file, and it may ignore SIGPIPE; a command whose write would then
// fail must end by the signal, as it would under a shell.
#include <csignal>

constexpr int kCommandDefaultSignals[] = {SIGPIPE, SIGXFSZ};

// True when a command started by a run that ignores `sig` (`runIgnores`) ignores it too.
inline bool CommandKeepsIgnored(int sig, bool runIgnores) {
  for (int s : kCommandDefaultSignals)
    if (s == sig) return false;
  return runIgnores;
}
