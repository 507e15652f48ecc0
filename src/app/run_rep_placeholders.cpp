// Routines that the population run calls and whose own areas are not built yet.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (linkage-disequilibrium statistics)
template <class T>
void SimClass<T>::ComputeLDStat(int, int, int, SRec<T>*) {}

// placeholder: not built yet (allele-frequency files)
template <class T>
void SimClass<T>::SaveAlleleFreq(int, int, int) {}

// placeholder: not built yet (generation statistics)
template <class T>
void SimClass<T>::ComputeMeanVar(int, int, int) {}

// placeholder: not built yet (breeding-value estimation)
template <class T>
void SimClass<T>::EstimateEBV_Base() {}

// placeholder: not built yet (breeding-value estimation)
template <class T>
void SimClass<T>::EstimateEBV(int, int, int) {}

// placeholder: not built yet (culling and replacement)
template <class T>
void SimClass<T>::CullAndSelect(int, int, int) {}

template void SimClass<unsigned char>::ComputeLDStat(int, int, int, SRec<unsigned char>*);
template void SimClass<unsigned short>::ComputeLDStat(int, int, int, SRec<unsigned short>*);
SIM_INSTANTIATE(void, SaveAlleleFreq, (int, int, int))
SIM_INSTANTIATE(void, ComputeMeanVar, (int, int, int))
SIM_INSTANTIATE(void, EstimateEBV_Base, ())
SIM_INSTANTIATE(void, EstimateEBV, (int, int, int))
SIM_INSTANTIATE(void, CullAndSelect, (int, int, int))
