// Marker homozygosity of one animal, and the per-locus QTL mask that its count reads.
#include <cassert>

#include "genome/homozygosity.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
int SimClass<T>::MrkHomozy(SRec<T>* rec) {
  assert(static_cast<int>(LocusQTL.size()) == NoLoci);
  int count[2];
  CountHomozygous(*this, *rec, rec->Sex == 1, LocusQTL.data(), count);
  rec->Homo = NoMrk > 0 ? static_cast<double>(count[0]) / NoMrk : 0.0;
  return count[0];
}

template <class T>
void SimClass<T>::GetLocusQTLMask() {
  LocusQTL.assign(static_cast<std::size_t>(NoLoci), 0);
  for (int j = 0; j < NoQTL; ++j) LocusQTL[QTLIdx[j]] = 1;
}

template int SimClass<unsigned char>::MrkHomozy(SRec<unsigned char>*);
template int SimClass<unsigned short>::MrkHomozy(SRec<unsigned short>*);
SIM_INSTANTIATE(void, GetLocusQTLMask, ())
