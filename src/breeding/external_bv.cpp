// Breeding values from the user's own program: the population's animals go to "data.tmp", the
// population's external_bv command runs, and its answers come back from "my_bv.txt". Both
// files are in the working directory of the process.
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/output_folder.h"
#include "foundation/print_warn.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::InputBV(int g, int first, int last, bool founders) {
  if (g < 1) Abort("Incorrect generation number in InputBV function.\n");
  WriteBVData(g, first, last, founders);

  // A file left by an earlier call must not pass for this call's answer.
  std::remove("my_bv.txt");
  // The command's output starts on a line of its own; the progress line goes on after it.
  EndProgressLine();
  std::fflush(stdout);
  const int status = std::system(CurPop->ExternalBvCommand);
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

  const int applied = ReadExternalBV();
  Progress(", my_bv %d rec", applied);
}

SIM_INSTANTIATE(void, InputBV, (int, int, int, bool))
