// The checks that tie statements of different sections together, run once after translation.
// Every error is printed where it is found; the run stops once, after all groups have run.
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::CheckParam() {
  bool error = false;
  // Each group runs whatever the earlier ones found, so that all errors are shown at once.
  error |= CheckQTLParam();
  error |= CheckChromParam();
  error |= CheckScatteredLoci();
  error |= CheckHistPopParam();
  error |= CheckPopDesigns();
  error |= CheckJointEBV();
  error |= CheckGenoCodes();
  if (error) Abort("Error(s) detected in the control file!\n");
  // Output names last: the checks above may switch an output off.
  CheckOutputNames();
}

SIM_INSTANTIATE(void, CheckParam, ())
