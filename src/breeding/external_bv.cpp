// Breeding values from the user's own program: the population's animals go to "data.tmp", the
// population's external_bv command runs, and its answers come back from "my_bv.txt". Both
// files are in the working directory of the process.
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

#include "foundation/console_command.h"
#include "foundation/exchange_lock.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::InputBV(int g, int first, int last, bool founders) {
  if (g < 1) Abort("Incorrect generation number in InputBV function.\n");
  int applied = 0;
  {
    // Runs started in the same working directory share both files: each writes, runs its
    // command and reads the answer alone, the others wait for it.
    CExchangeLock lock;
    WriteBVData(g, first, last, founders);

    // A file left by an earlier call must not pass for this call's answer.
    std::remove("my_bv.txt");
    // Whatever the command prints starts on a line of its own; a silent command leaves the
    // progress line whole.
    const int status = RunConsoleCommand(CurPop->ExternalBvCommand);
    // A failed command may have answered in part; its answer is read all the same, but the run
    // does not end as if nothing had happened.
    if (status != 0) {
      char how[48];
      if (status != -1 && WIFSIGNALED(status))
        std::snprintf(how, sizeof how, "signal %d", WTERMSIG(status));
      else
        std::snprintf(how, sizeof how, "status %d", status == -1 ? -1 : WEXITSTATUS(status));
      PW.Warn("%s - The command [%s] of external_bv ended with %s.\n", WarnTag,
              CurPop->ExternalBvCommand, how);
      ++NoWarn;
    }
    lock.Confirm();  // no other run exchanged meanwhile
    applied = ReadExternalBV();
  }
  Progress(", my_bv %d rec", applied);
}

SIM_INSTANTIATE(void, InputBV, (int, int, int, bool))
