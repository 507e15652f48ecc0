// The completion line of a run and the close of its report.
#include <cstdio>
#include <string>

#include "app/run_driver.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "system/output_folder.h"

void FinishRun() {
  // A run whose folder another run took meanwhile has not completed.
  CheckFolderLock();
  // A console that failed only in what is still buffered is counted before the line is made.
  std::fflush(stdout);
  std::fflush(stderr);
  DropBrokenConsole();
  char line[64];
  if (NoWarn == 0)
    std::snprintf(line, sizeof line, "Completed normally.\n");
  else
    std::snprintf(line, sizeof line, "Completed (%d warnings!).\n", NoWarn);
  if (rptfp) {
    InfoRpt("%s", line);
    // The report is checked down to its close: a failure there stops the run with the report's
    // name and the reason, before the console is told anything.
    FILE* report = rptfp;
    rptfp = nullptr;
    std::fclose(report);
  }
  Info("%s", line);
}
