// Complete LD, segregating-locus selection, linkage maps and the historical statistics files.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (complete linkage disequilibrium of generation 0)
template <class T>
void SimClass<T>::GenerateCompleteLD(SRec<T>*) {}
// placeholder: not built yet (segregating-locus selection in the last generation)
template <class T>
void SimClass<T>::SelectSegregatingLoci_LHG(SRec<T>*) {}
// placeholder: not built yet (historical homozygosity files)
template <class T>
void SimClass<T>::SaveHPHomo(int) {}
// placeholder: not built yet (historical statistics file)
template <class T>
void SimClass<T>::SaveHPStat(SSumSS, SSumSS, double) {}
// placeholder: not built yet (linkage-map files)
template <class T>
void SimClass<T>::SaveLinkageMap(char, bool) {}

template void SimClass<unsigned char>::GenerateCompleteLD(SRec<unsigned char>*);
template void SimClass<unsigned short>::GenerateCompleteLD(SRec<unsigned short>*);
template void SimClass<unsigned char>::SelectSegregatingLoci_LHG(SRec<unsigned char>*);
template void SimClass<unsigned short>::SelectSegregatingLoci_LHG(SRec<unsigned short>*);
SIM_INSTANTIATE(void, SaveHPHomo, (int))
SIM_INSTANTIATE(void, SaveHPStat, (SSumSS, SSumSS, double))
SIM_INSTANTIATE(void, SaveLinkageMap, (char, bool))
