// Breeding-value estimation, called by the population run.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (breeding-value estimation)
template <class T>
void SimClass<T>::EstimateEBV_Base() {}
// placeholder: not built yet (breeding-value estimation)
template <class T>
void SimClass<T>::EstimateEBV(int, int, int) {}

SIM_INSTANTIATE(void, EstimateEBV_Base, ())
SIM_INSTANTIATE(void, EstimateEBV, (int, int, int))
