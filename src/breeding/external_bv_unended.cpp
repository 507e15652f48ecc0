// Warnings about the programs an external_bv command left that could not be ended.
#include "breeding/external_bv_unended.h"

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"

void WarnUnended(const SUnended& unended, const char* command) {
  // Such a program goes on beside the run's next exchanges; the user is told which.
  for (const std::string& p : unended.Listed) {
    PW.Warn("%s - The program %s that the command [%s] of external_bv left running could not "
            "be ended.\n",
            WarnTag, p.c_str(), command);
    ++NoWarn;
  }
  if (unended.More > 0) {
    PW.Warn("%s - %d more program%s that the command [%s] of external_bv left running could "
            "not be ended.\n",
            WarnTag, unended.More, unended.More == 1 ? "" : "s", command);
    ++NoWarn;
  }
}
