// Routines of the statistics over replicates that are not built yet.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (statistics over replicates)
template <class T>
void SimClass<T>::GetStatRep() {}
// placeholder: not built yet (statistics over replicates)
template <class T>
void SimClass<T>::SaveStatRep() {}

SIM_INSTANTIATE(void, GetStatRep, ())
SIM_INSTANTIATE(void, SaveStatRep, ())
