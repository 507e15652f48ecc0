// Culling and replacement of parents, called by the population run.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (culling and replacement)
template <class T>
void SimClass<T>::CullAndSelect(int, int, int) {}

SIM_INSTANTIATE(void, CullAndSelect, (int, int, int))
