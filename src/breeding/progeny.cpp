// One new generation of a recent population: the parents enter the reduced pedigree, the mating
// design pairs them, Mate creates the animals, then inbreeding, polygenic values and phenotypes.
#include <cmath>

#include "foundation/globals.h"
#include "foundation/memory_use.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::ProgenySimulator(int g, int first, int last) {
  // Every design divides by or draws from these counts; a generation without sires or dams
  // cannot be bred.
  const SGenRec& gen = CurPop->Gen[g];
  if (gen.NoSires <= 0 || gen.NoDams <= 0)
    Abort("Pop \"%s\" G%d: no progeny can be produced with %d sire(s) and %d dam(s)\n",
          CurPop->Name, g, gen.NoSires, gen.NoDams);
  SetGenerationUse("matings", g);
  EnterParentsIntoRedPed(g);

  switch (CurPop->MatingDesign) {
    case MatingRnd:
      RandomMatingList(g);
      Mate(g, false);
      break;
    case MatingRndUG:
      Mate(g, true);
      break;
    case MatingMinF:
      Anneal(g, false);
      Mate(g, false);
      break;
    case MatingMaxF:
      Anneal(g, true);
      Mate(g, false);
      break;
    case MatingPAssort:
    case MatingNAssort:
      AssortMatingDesign(g);
      Mate(g, false);
      break;
    default:
      Warn("%s - Unknown mating design!\n", ErrorTag);
      Abort("Error(s) detected!\n");
  }

  SetGenerationUse("inbreeding", g);
  Inbred.ComputeF(CurPop->Anim[first].ID, SkipInbreeding);
  SetPolygenePhenotype(first, last);
}

template <class T>
void SimClass<T>::EnterParentsIntoRedPed(int g) {
  const SGenRec& gen = CurPop->Gen[g];
  auto enter = [this](SRec<T>* rec) {
    SPedRec<T>* e = Inbred.PedIdx[rec->ID];
    if (e->RedIdx != -1) return;  // a parent of an earlier generation already
    const int k = Inbred.NoRedPed;
    e->RedIdx = k;
    Inbred.RedPed[k][0] = e->Sire->RedIdx;
    Inbred.RedPed[k][1] = e->Dam->RedIdx;
    Inbred.RedPed[k][2] = e->Seq;
    // The unknown parent carries F = -1, so both parents unknown give a variance of 1.
    Inbred.RedD[k] = MendelianVariance(rec->Sire->F, rec->Dam->F);
    ++Inbred.NoRedPed;
  };
  for (int i = 0; i < gen.NoSires; ++i) enter(CurPop->Sires[i]);
  for (int i = 0; i < gen.NoDams; ++i) enter(CurPop->Dams[i]);
}

template <class T>
void SimClass<T>::RandomMatingList(int g) {
  const int nSires = CurPop->Gen[g].NoSires;
  const int nDams = CurPop->Gen[g].NoDams;
  Sort.ShufflePar(nSires, CurPop->Sires);
  Sort.ShufflePar(nDams, CurPop->Dams);

  int per = static_cast<int>(std::ceil(static_cast<double>(nDams) / nSires));
  const int rem = nDams % nSires;
  int m = 0;
  for (int j = 0; j < nSires; ++j) {
    if (rem != 0 && j == rem) --per;  // stays lowered for the remaining sires
    for (int k = 0; k < per && m < nDams; ++k, ++m) {
      Mating[m].Sire = CurPop->Sires[j];
      Mating[m].SireIdx = j;
      Mating[m].Dam = CurPop->Dams[m];
      Mating[m].DamIdx = m;
    }
  }
  NoMating = nDams;
}

template <class T>
void SimClass<T>::SetPolygenePhenotype(int first, int last) {
  const double sdPoly = std::sqrt(VarPoly);
  const double sdRes = std::sqrt(VarRes);
  for (int i = first; i <= last; ++i) {
    SRec<T>& a = CurPop->Anim[i];
    if (VarPoly > 0) {
      const double z = MyRnd.NormalRnd();
      a.Polygene = 0.5 * (a.Sire->Polygene + a.Dam->Polygene) +
                   sdPoly * z * std::sqrt(MendelianVariance(a.Sire->F, a.Dam->F));
    } else {
      a.Polygene = 0;
    }
    if (a.HasRec) {
      a.Res = sdRes * MyRnd.NormalRnd();
      a.Phen = a.Res + a.Polygene + a.QTL;
    } else {
      a.Res = 0;
      a.Phen = 0;
    }
  }
}

SIM_INSTANTIATE(void, ProgenySimulator, (int, int, int))
SIM_INSTANTIATE(void, EnterParentsIntoRedPed, (int))
SIM_INSTANTIATE(void, RandomMatingList, (int))
SIM_INSTANTIATE(void, SetPolygenePhenotype, (int, int))
