// Meiosis of a new animal of a recent population: both gametes, the X rules, the QTL value and
// the crossover record.
#include <cstring>

#include "foundation/my_rnd.h"
#include "genome/crossover_record.h"
#include "genome/gamete.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::AddQTLEffects(int chr, const T* pat, const T* mat, bool maleX,
                                double& sum) const {
  const SChrom<T>& c = Chrom[chr];
  SLocus<T>* const* table = Chrom[0].Loci;
  for (int q = 0; q < c.NoQTL; ++q) {
    const int h = c.QTLIdx[q];
    const double* effect = table[h]->Effect;
    if (!maleX) sum += effect[pat[h] - 1];
    sum += effect[mat[h] - 1];
  }
}

template <class T>
void SimClass<T>::Meiosis(SRec<T>* child, CMyRnd* rnd, SCrossoP* cp, CWriteBuffer* out) {
  if (NoMrk + NoQTL == 0) return;
  child->QTL = 0;
  int sireTotal = 0, damTotal = 0;
  const SRec<T>* sire = child->Sire;
  const SRec<T>* dam = child->Dam;
  const bool male = child->Sex == 1;

  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    SCrossoP& x = cp[c];
    const int n = chr.NoMrk + chr.NoQTL;
    if (n == 0) {
      x.NoSire = x.NoDam = 0;
      continue;
    }
    // A sire's X does not recombine: he passes on his maternal X whole.
    x.NoSire = 0;
    if (!chr.XChr && rnd->genrand_real2() < 0.5)
      SampleCrossoPos(c, x.NoSire, x.SirePos, chr.MaleMapScale, rnd);
    sireTotal += x.NoSire;
    x.NoDam = 0;
    if (rnd->genrand_real2() < 0.5) SampleCrossoPos(c, x.NoDam, x.DamPos, chr.FemaleMapScale, rnd);
    damTotal += x.NoDam;

    const int sireStrand = chr.XChr ? 0 : (rnd->genrand_real2() < 0.5 ? 0 : 1);
    const int damStrand = rnd->genrand_real2() < 0.5 ? 0 : 1;

    const T* const sireStrands[2] = {sire->MatHap[c], sire->PatHap[c]};
    const T* const damStrands[2] = {dam->MatHap[c], dam->PatHap[c]};
    CopyGamete(sireStrands, sireStrand, child->PatHap[c], chr.Loci, n, x.SirePos.data(),
               x.NoSire);
    CopyGamete(damStrands, damStrand, child->MatHap[c], chr.Loci, n, x.DamPos.data(), x.NoDam);
    // A male is hemizygous: his paternal X repeats his maternal X.
    if (chr.XChr && male) std::memcpy(child->PatHap[c], child->MatHap[c], n * sizeof(T));

    AddQTLEffects(c, child->PatHap[0], child->MatHap[0], chr.XChr && male, child->QTL);
  }

  if (out && CurPop && CurPop->OutCrossoverGen && CurPop->OutCrossoverGen[child->Gen] &&
      sireTotal + damTotal > 0)
    WriteCrossoverRecord(out, child->ID, cp, NoChr);
}

#define MEIOSIS_INSTANTIATE(T)                                                               \
  template void SimClass<T>::AddQTLEffects(int, const T*, const T*, bool, double&) const;  \
  template void SimClass<T>::Meiosis(SRec<T>*, CMyRnd*, SCrossoP*, CWriteBuffer*);
MEIOSIS_INSTANTIATE(unsigned char)
MEIOSIS_INSTANTIATE(unsigned short)
