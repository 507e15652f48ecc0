// Haplotype layout: one animal's haplotype arrays, and the marker and QTL index lists over the
// locus table.
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// Also runs on worker threads: a failure (std::bad_alloc) is thrown to the main thread, which
// stops the run naming what was being allocated (the memory use the caller set).
// Both haplotypes share one block of the replicate's genome store: the paternal then the
// maternal pointer array, then the paternal then the maternal codes.
template <class T>
std::size_t SimClass<T>::GenomeBytes() const {
  const int chr = NoChr > 0 ? NoChr : 1;
  return 2 * static_cast<std::size_t>(chr) * sizeof(T*) +
         2 * static_cast<std::size_t>(NoLoci) * sizeof(T);
}

template <class T>
void SimClass<T>::AllocRecChr(SRec<T>* rec, CGenomeBatch* batch) {
  const int chr = NoChr > 0 ? NoChr : 1;
  void* room = batch ? batch->Take() : Genomes.Take(GenomeBytes());
  rec->PatHap = static_cast<T**>(room);
  rec->MatHap = rec->PatHap + chr;
  rec->PatHap[0] = reinterpret_cast<T*>(rec->MatHap + chr);
  rec->MatHap[0] = rec->PatHap[0] + NoLoci;
  for (int k = 1; k < NoChr; ++k) {
    const int span = Chrom[k - 1].NoMrk + Chrom[k - 1].NoQTL;
    rec->PatHap[k] = rec->PatHap[k - 1] + span;
    rec->MatHap[k] = rec->MatHap[k - 1] + span;
  }
}

template <class T>
void SimClass<T>::GetMrkQTLIdx() {
  int i = 0, j = 0, h = 0;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    chr.MrkIdx = MrkIdx + i;
    chr.QTLIdx = QTLIdx + j;
    const int n = chr.NoMrk + chr.NoQTL;
    for (int k = 0; k < n; ++k, ++h) {
      if (chr.Loci[k]->Type == 1) {
        if (j < NoQTL) QTLIdx[j] = h;
        ++j;
      } else {
        if (i < NoMrk) MrkIdx[i] = h;
        ++i;
      }
    }
  }
  if (i != NoMrk || j != NoQTL) Abort("Function GetMrkQTLIdx()\n");
  // The homozygosity count reads the QTL mask: it follows every change of the index lists.
  GetLocusQTLMask();
}

#define LAYOUT_INSTANTIATE(T)                                   \
  template void SimClass<T>::AllocRecChr(SRec<T>*, CGenomeBatch*); \
  template std::size_t SimClass<T>::GenomeBytes() const;
LAYOUT_INSTANTIATE(unsigned char)
LAYOUT_INSTANTIATE(unsigned short)
SIM_INSTANTIATE(void, GetMrkQTLIdx, ())
