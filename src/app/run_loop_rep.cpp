// Clearing at the start of a replicate, release at its end, and closing the replicate's files.
#include <cstdio>
#include <cstring>

#include "genome/share_count.h"
#include "historical/hp_buffers.h"
#include "output/stat_row.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

void CloseFile(FILE*& fp) {
  if (fp) std::fclose(fp);
  fp = nullptr;
}

// Frees a genome that is still there; a record that never got a share count frees its
// haplotypes directly.
template <class T>
void ReleaseRecord(SRec<T>& r) {
  if (!r.ShareCount) {
    FreeHaplotypes(&r);
  } else if (*r.ShareCount != kFreedGenome) {
    FreeGenome(&r);
  }
}

}  // namespace

template <class T>
void SimClass<T>::InitializeRep() {
  const int last = HistPop.NoPoints > 0 ? HistPop.Size[HistPop.NoPoints - 1] : 0;
  std::memset(SharePool, 0, sizeof(unsigned short) * (NoBorn + last));
  std::memset(IDFlag, 0, NoBorn + last + 1);
  for (int p = 0; p < NoPop; ++p) {
    CPopulation<T>& pop = Pop[p];
    pop.NoFoundersChosen = 0;
    std::memset(static_cast<void*>(pop.Anim), 0, sizeof(SRec<T>) * pop.NoAnim);
    for (int g = 0; g < pop.NoGen + 2; ++g) {
      // The statistics of a row start afresh; the LD bins (overwritten by each computation),
      // the litter-size counts (drawn before this) and the allele-frequency bins are kept.
      ClearStatRow(pop.Stat[g]);
    }
  }
}

template <class T>
void SimClass<T>::FreePopMem() {
  SHistPop<T>& hp = HistPop;
  const int last = hp.NoPoints > 0 ? hp.Size[hp.NoPoints - 1] : 0;
  if (hp.Recs)
    for (int k = 0; k < last; ++k) ReleaseRecord(hp.Recs[k]);
  delete[] hp.Recs;
  delete[] hp.List;
  hp.Recs = nullptr;
  hp.List = nullptr;

  for (int p = 0; p < NoPop; ++p) {
    CPopulation<T>& pop = Pop[p];
    CurPop = &pop;
    for (int k = 0; k < pop.NoAnim; ++k)
      if (pop.Anim[k].PatHap) ReleaseRecord(pop.Anim[k]);
    delete[] pop.Anim;
    delete[] pop.Cand;
    delete[] pop.Sires;
    delete[] pop.Dams;
    pop.Anim = nullptr;
    pop.Cand = pop.Sires = pop.Dams = nullptr;
  }
  delete[] SharePool;
  delete[] IDFlag;
  SharePool = nullptr;
  IDFlag = nullptr;
  // Every genome of the replicate has been given back: the store returns its slabs.
  Genomes.Release();

  // The first chromosome's selected slice owns the selection's list whenever one was made.
  if (SelectSegLoci && Chrom[0].LociSelected) {
    delete[] Chrom[0].LociSelected;
    Chrom[0].LociSelected = nullptr;
    NoMrk = NoQTL = 0;
    for (int c = 0; c < NoChr; ++c) {
      SChrom<T>& chr = Chrom[c];
      // The layout the replicate had drawn: with loci scattered over the genome it is not the
      // input one, and with first-replicate scattering it is the layout of the whole run.
      chr.Loci = chr.LociBeforeSel;
      chr.NoMrk = chr.NoMrkBeforeSel;
      chr.NoQTL = chr.NoQTLBeforeSel;
      NoMrk += chr.NoMrk;
      NoQTL += chr.NoQTL;
    }
    NoLoci = NoMrk + NoQTL;
  }
}

// Every run-wide file that was opened is closed, whatever the locus counts are by now:
// segregating-locus selection may have left no marker or no QTL behind a file opened for them.
template <class T>
void SimClass<T>::CloseRunWideFiles() {
  CloseFile(FpHPStat);
  CloseFile(FpHPHomoMrk);
  CloseFile(FpHPHomoQTL);
  CloseFile(FpLmMrkQTL);
  CloseFile(FpLmMrk);
  CloseFile(FpLmQTL);
  CloseFile(FpEffectQTL);
}

template <class T>
void SimClass<T>::ClosePopFiles() {
  CloseFile(FpMrkQTL);
  CloseFile(FpMrk);
  CloseFile(FpQTL);
  CloseFile(FpFreqMrk);
  CloseFile(FpFreqQTL);
  CloseFile(FpLDDecay);
  CloseFile(FpCrosso);
  CloseFile(FpData);
  CloseFile(FpStat);
}

SIM_INSTANTIATE(void, InitializeRep, ())
SIM_INSTANTIATE(void, FreePopMem, ())
SIM_INSTANTIATE(void, CloseRunWideFiles, ())
SIM_INSTANTIATE(void, ClosePopFiles, ())
