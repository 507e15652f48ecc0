// Breeding values from the user's own program: the population's animals go to "data.tmp", the
// population's external_bv command runs, and its answers come back from "my_bv.txt". Both
// files are in the working directory of the process.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>

#include "breeding/external_bv_stop.h"
#include "breeding/external_bv_unended.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/console_command.h"
#include "system/exchange_lock.h"

template <class T>
void SimClass<T>::InputBV(int g, int first, int last, bool founders) {
  if (g < 1) Abort("Incorrect generation number in InputBV function.\n");
  int applied = 0;
  {
    // Runs started in the same working directory share both files: each writes, runs its
    // command and reads the answer alone, the others wait for it.
    CExchangeLock lock;
    WriteBVData(g, first, last, founders);

    // A file left by an earlier call must not pass for this call's answer: one that stays
    // (immutable, another user's in a folder with the sticky bit) stops the run.
    if (std::remove("my_bv.txt") != 0 && errno != ENOENT)
      StopExchange("Could not remove [my_bv.txt]; %s\n", std::strerror(errno));
    // Whatever the command prints starts on a line of its own; a silent command leaves the
    // progress line whole. The command's watcher holds the lock too: a run killed by SIGKILL
    // leaves the exchange locked until the command and what it started have been ended.
    const SCommandEnd end = RunConsoleCommand(CurPop->ExternalBvCommand, lock.Descriptors());
    if (end.How == SCommandEnd::EHow::NotStarted)
      StopExchange("The command [%s] of external_bv could not be started; %s\n",
                   CurPop->ExternalBvCommand, end.Reason.c_str());
    // Without its watcher's report nothing tells how the command ended: the run ended what the
    // command left, and the answer, perhaps half written, is not used.
    if (end.How == SCommandEnd::EHow::WatcherLost && end.WatcherSignal != 0)
      StopExchange("The command [%s] of external_bv lost its watcher, which was ended by signal "
                   "%d (%s); the command was ended and its answer is not used.\n",
                   CurPop->ExternalBvCommand, end.WatcherSignal, strsignal(end.WatcherSignal));
    if (end.How == SCommandEnd::EHow::WatcherLost)
      StopExchange("The command [%s] of external_bv lost its watcher; the command was ended and "
                   "its answer is not used.\n",
                   CurPop->ExternalBvCommand);
    WarnUnended(end.Unended, CurPop->ExternalBvCommand);
    // A command ended by a signal (the out-of-memory killer's, a file-size limit) may have
    // answered for part of the animals only: its answer is not used.
    const int status = end.Status;
    const int killedBy = EndingSignal(status);
    if (killedBy != 0 && WIFSIGNALED(status))
      StopExchange("The command [%s] of external_bv was ended by signal %d (%s); its answer is "
                   "not used.\n",
                   CurPop->ExternalBvCommand, killedBy, strsignal(killedBy));
    if (killedBy != 0)
      StopExchange("The command [%s] of external_bv exited with status %d, which a shell "
                   "reports for signal %d (%s); its answer is not used.\n",
                   CurPop->ExternalBvCommand, WEXITSTATUS(status), killedBy,
                   strsignal(killedBy));
    // A command that ends with a non-zero status may have answered in full (scripts end so by
    // accident); its answer is read all the same, but the run does not end as if nothing had
    // happened.
    if (status != 0) {
      PW.Warn("%s - The command [%s] of external_bv ended with status %d.\n", WarnTag,
              CurPop->ExternalBvCommand, WEXITSTATUS(status));
      ++NoWarn;
    }
    lock.Confirm();  // no other run exchanged meanwhile
    applied = ReadExternalBV();
  }
  Progress(", my_bv %d rec", applied);
}

SIM_INSTANTIATE(void, InputBV, (int, int, int, bool))
