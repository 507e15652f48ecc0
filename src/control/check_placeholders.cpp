// Consistency checks after the parameter translation.
#include "control/lex.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: the consistency checks after translation are not built yet. Only the check that
// no two outputs share a file name runs here, so that such a run stops before it starts.
template <class T>
void SimClass<T>::CheckParam() {
  CheckOutputNames();
}

SIM_INSTANTIATE(void, CheckParam, ())
