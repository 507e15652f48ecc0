// Founder choice: the founders of every population, taken from the last historical generation
// or from a generation of an earlier population. A founder is a copy of the chosen record and
// shares its genome.
#include "foundation/messages.h"
#include "genome/share_count.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Bits of SimClass::IDFlag.
constexpr unsigned char kFounderAnywhere = 1;  // taken by some population in this replicate
constexpr unsigned char kFounderHere = 2;      // already a founder of the population being filled

}  // namespace

template <class T>
int SimClass<T>::TakeFounders(CPopulation<T>& pop, const SFounderGroup<T>& grp, SRec<T>** cand,
                              int n, bool historical) {
  int taken = 0;
  int i = 0;
  for (; i < n && taken < grp.N; ++i) {
    SRec<T>* c = cand[i];
    if (!historical) LowerShare(c);  // this group's reservation on the generation
    const unsigned char flags = IDFlag[c->ID];
    if ((flags & kFounderAnywhere) && grp.NotFounderYet) continue;
    if ((c->Sex == 1) != grp.IsMale) continue;
    if (flags & kFounderHere) continue;
    if (historical && c->ID == 0) c->ID = ++LastID;  // kept for later choices of the animal
    IDFlag[c->ID] |= kFounderAnywhere | kFounderHere;
    SRec<T>& copy = pop.Anim[pop.NoFoundersChosen++];
    copy = *c;
    copy.Gen = 0;
    ReserveShare(c, pop.Gen[0].FounderUse + 1);
    if (!historical && !JointPop) {
      // A new population starts its own pedigree with this founder.
      copy.F = 0.0;
      copy.NMPrg = copy.NFPrg = 0;
      copy.EBVSum = 0.0;
      copy.Sire = copy.Dam = &UnknownParent;
    }
    ++taken;
  }
  // The candidates after the group was complete give back their reservation too, so every
  // record of the source generation loses exactly one per group.
  if (!historical)
    for (; i < n; ++i) LowerShare(cand[i]);
  return taken;
}

template <class T>
void SimClass<T>::ChooseFromHistPop() {
  const int n = HistPop.Size[HistPop.NoPoints - 1];
  for (int k = 0; k < NoPop; ++k) {
    CPopulation<T>& pop = Pop[k];
    for (int i = 0; i < pop.NoFounderGroups; ++i) {
      const SFounderGroup<T>& grp = pop.Founder[i];
      if (grp.Src) continue;
      Sort.SortLHG(&HistPop, grp.Design, grp.High, MaleRec);
      const int taken = TakeFounders(pop, grp, HistPop.List, n, true);
      if (taken < grp.N) AbortShortFounders(pop, grp, taken);
    }
    for (int f = 0; f < pop.NoFoundersChosen; ++f) IDFlag[pop.Anim[f].ID] &= ~kFounderHere;
  }
  for (int i = 0; i < n; ++i) FreeIfUnheld(HistPop.List[i]);
  // The historical population's two generations may have held more genomes than the recent
  // populations ever will: the slabs left wholly free go back to the system.
  Genomes.Trim();
}

template <class T>
void SimClass<T>::ChooseFromRecentPop() {
  CPopulation<T>& pop = *CurPop;
  for (int f = 0; f < pop.NoFoundersChosen; ++f) IDFlag[pop.Anim[f].ID] |= kFounderHere;

  for (int i = 0; i < pop.NoFounderGroups; ++i) {
    const SFounderGroup<T>& grp = pop.Founder[i];
    CPopulation<T>* src = grp.Src;
    if (!src) continue;
    const int g = grp.Gen;
    if (g > src->NoGen || src->Gen[g].Size <= 0 || src->Gen[g].First == -1)
      Abort("Pop \"%s\": Generation %d could not be found in population \"%s\".\n", pop.Name, g,
            src->Name);
    const int first = src->Gen[g].First, last = src->Gen[g].Last;

    // The source is ordered by the group's design and direction for this call only.
    const ESCDesign selDesign = src->SelDesign;
    const bool selHigh = src->SelHigh;
    src->SelDesign = grp.Design;
    src->SelHigh = grp.High;
    Sort.SortRP(src, first, last, MaleRec, grp.Design);
    src->SelDesign = selDesign;
    src->SelHigh = selHigh;

    SRec<T>** cand = src->Cand + first;
    const int n = last - first + 1;
    const int taken = TakeFounders(pop, grp, cand, n, false);
    for (SRec<T>* r = src->Anim + first; r <= src->Anim + last; ++r) FreeIfUnheld(r);
    if (taken < grp.N) AbortShortFounders(pop, grp, taken);
  }

  pop.Stat[0].NMale = pop.NoFounderMales;
  pop.Stat[0].NFemale = pop.NoFounderFemales;
  int sires = 0, dams = 0;
  for (int f = 0; f < pop.NoFoundersChosen; ++f) {
    SRec<T>* r = &pop.Anim[f];
    if (r->Sex == 1)
      pop.Sires[sires++] = r;
    else
      pop.Dams[dams++] = r;
    IDFlag[r->ID] &= ~kFounderHere;
  }
}

template int SimClass<unsigned char>::TakeFounders(CPopulation<unsigned char>&,
                                                   const SFounderGroup<unsigned char>&,
                                                   SRec<unsigned char>**, int, bool);
template int SimClass<unsigned short>::TakeFounders(CPopulation<unsigned short>&,
                                                    const SFounderGroup<unsigned short>&,
                                                    SRec<unsigned short>**, int, bool);
SIM_INSTANTIATE(void, ChooseFromHistPop, ())
SIM_INSTANTIATE(void, ChooseFromRecentPop, ())
