// Linkage-disequilibrium statistics, the LD-decay file and the allele-frequency files.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (linkage-disequilibrium statistics)
template <class T>
void SimClass<T>::ComputeLDStat(int, int, int, SRec<T>*) {}
// placeholder: not built yet (allele-frequency files)
template <class T>
void SimClass<T>::SaveAlleleFreq(int, int, int) {}
// placeholder: not built yet (LD-decay file)
template <class T>
void SimClass<T>::SaveLD() {}

template void SimClass<unsigned char>::ComputeLDStat(int, int, int, SRec<unsigned char>*);
template void SimClass<unsigned short>::ComputeLDStat(int, int, int, SRec<unsigned short>*);
SIM_INSTANTIATE(void, SaveAlleleFreq, (int, int, int))
SIM_INSTANTIATE(void, SaveLD, ())
