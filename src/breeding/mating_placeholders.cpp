// Routines that progeny production calls and whose own areas are not built yet.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (coancestry mating by simulated annealing)
template <class T>
void SimClass<T>::Anneal(int, bool) {}

// placeholder: not built yet (assortative mating)
template <class T>
void SimClass<T>::AssortMatingDesign(int) {}

SIM_INSTANTIATE(void, Anneal, (int, bool))
SIM_INSTANTIATE(void, AssortMatingDesign, (int))
