// The pedigree as a population runs: founders entered at generation 0, one by-identifier copy
// per animal, and the population's entries released (or, with joint_pop, kept) at its end.
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::PedigreeAddFounders() {
  CPopulation<T>& p = *CurPop;
  const int n = p.NoFounderMales + p.NoFounderFemales;
  auto entryOf = [&](const SRec<T>* parent) {
    SPedRec<T>* e = parent->ID > 0 ? Inbred.PedIdx[parent->ID] : nullptr;
    return e ? e : &Inbred.UnknownPed;
  };
  for (int i = 0; i < n; ++i) {
    SRec<T>* rec = &p.Anim[i];
    if (SPedRec<T>* known = Inbred.PedIdx[rec->ID]) {
      // Entered by an earlier population (joint_pop): the entry follows the animal here, and
      // the animal brings the value the record that made it known holds. A founder taken from
      // the historical population again was copied from the historical record, which has none.
      rec->EBV = known->Rec->EBV;
      known->Rec = rec;
    } else {
      SPedRec<T>* e = new SPedRec<T>();
      e->Rec = rec;
      e->Sire = entryOf(rec->Sire);
      e->Dam = entryOf(rec->Dam);
      e->RedIdx = -1;
      e->Seq = Inbred.NoPed + 1;
      Inbred.PedIdx[rec->ID] = e;
      Inbred.Ped[Inbred.NoPed] = e;
      ++Inbred.NoPed;
      rec->F = -1.0;  // computed with the new entries
    }
  }
}

// The copy of identifier id sits at id - 1 and keeps its first version: a founder taken
// again later keeps the copy made when it was born, with its real parents.
template <class T>
void SimClass<T>::PedigreeCopies(int first, int last) {
  CPopulation<T>& p = *CurPop;
  for (int r = first; r <= last; ++r) {
    const int id = p.Anim[r].ID;
    if (Inbred.PedCopy[id - 1]) continue;
    const SPedRec<T>* e = Inbred.PedIdx[id];
    SPedRec<T>* c = new SPedRec<T>(*e);
    c->Seq = id;
    if (e->Sire->Seq > 0) c->Sire = Inbred.PedCopy[e->Sire->Rec->ID - 1];
    if (e->Dam->Seq > 0) c->Dam = Inbred.PedCopy[e->Dam->Rec->ID - 1];
    Inbred.PedCopy[id - 1] = c;
  }
}

template <class T>
void SimClass<T>::ReleasePopPedigree() {
  if (!JointPop) {
    // The identifier index and the by-identifier copies stay until the replicate ends.
    Inbred.FreePed();
    return;
  }
  // The pedigree goes on into the next population. An earlier population's record of an
  // animal that became a founder again takes the state the animal reached there.
  for (CPopulation<T>* q = Pop; q != CurPop; ++q)
    for (int r = 0; r < q->NoAnim; ++r) {
      SRec<T>& rec = q->Anim[r];
      if (!(IDFlag[rec.ID] & 1)) continue;
      const SPedRec<T>* e = Inbred.PedIdx[rec.ID];
      if (e && e->Rec != &rec) rec = *e->Rec;
    }
}

SIM_INSTANTIATE(void, PedigreeAddFounders, ())
SIM_INSTANTIATE(void, PedigreeCopies, (int, int))
SIM_INSTANTIATE(void, ReleasePopPedigree, ())
