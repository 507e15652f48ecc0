// Routines the parameter translation calls that are not built yet.
#include "control/lex.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: the consistency checks after translation are not built yet. Only the check that
// no two outputs share a file name runs here, so that such a run stops before it starts.
template <class T>
void SimClass<T>::CheckParam() {
  CheckOutputNames();
}

// placeholder: not built yet (sr and dr statements); the walk passes over their tokens
template <class T>
void SimClass<T>::RetrieveParentReplacement(CLex*, SCom*&) {}

SIM_INSTANTIATE(void, CheckParam, ())
SIM_INSTANTIATE(void, RetrieveParentReplacement, (CLex*, SCom*&))
