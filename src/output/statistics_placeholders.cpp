// Generation statistics, their files and the statistics over replicates.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (generation statistics)
template <class T>
void SimClass<T>::ComputeMeanVar(int, int, int) {}
// placeholder: not built yet (statistics over replicates)
template <class T>
void SimClass<T>::GetStatRep() {}
// placeholder: not built yet (statistics over replicates)
template <class T>
void SimClass<T>::SaveStatRep() {}
// placeholder: not built yet (animal data file)
template <class T>
void SimClass<T>::SaveData() {}
// placeholder: not built yet (population statistics file)
template <class T>
void SimClass<T>::SaveStat() {}

SIM_INSTANTIATE(void, ComputeMeanVar, (int, int, int))
SIM_INSTANTIATE(void, GetStatRep, ())
SIM_INSTANTIATE(void, SaveStatRep, ())
SIM_INSTANTIATE(void, SaveData, ())
SIM_INSTANTIATE(void, SaveStat, ())
