// Sizing of the pedigree tables: the identifier tables once per replicate, the entries and the
// reduced pedigree per population, or once for a joint pedigree.
#include <gtest/gtest.h>

#include <vector>

#include "sim/breeding_types.h"

namespace {

using T = unsigned char;
using Ped = SPedRec<T>;

// p1: 15 historical founders and 3 generations (5 sires, 10 dams), 45 records.
// p2: 3 + 6 founders from p1 and 2 historical, 2 generations (3 sires, 8 dams), 35 records.
// The replicate can enter 30 + 15 from p1 and 24 + 2 from p2: 71 animals.
struct STwoPops {
  CPopulation<T> Pops[2]{};
  std::vector<SGenRec> Gens1, Gens2;
  CInbred<T> Inbred{};

  STwoPops() : Gens1(4, SGenRec{}), Gens2(3, SGenRec{}) {
    CPopulation<T>& p1 = Pops[0];
    p1.NoAnim = 45;
    p1.NoFounderMales = 5;
    p1.NoFounderFemales = 10;
    p1.NoFounderGroups = 2;
    p1.Founder[0].N = 5;
    p1.Founder[1].N = 10;
    p1.NoGen = 3;
    p1.Gen = Gens1.data();
    for (int g = 1; g <= 3; ++g) Gens1[g].NoSires = 5, Gens1[g].NoDams = 10;
    CPopulation<T>& p2 = Pops[1];
    p2.NoAnim = 35;
    p2.NoFounderMales = 3;
    p2.NoFounderFemales = 8;
    p2.NoFounderGroups = 3;
    p2.Founder[0] = {&p1, 3, 3, DesignRnd, true, true, false};
    p2.Founder[1] = {&p1, 3, 6, DesignRnd, false, true, false};
    p2.Founder[2].N = 2;
    p2.NoGen = 2;
    p2.Gen = Gens2.data();
    for (int g = 1; g <= 2; ++g) Gens2[g].NoSires = 3, Gens2[g].NoDams = 8;
    Inbred.UnknownPed.Seq = 7;  // stale values that a new pedigree must reset
    Inbred.UnknownPed.RedIdx = 7;
  }
  ~STwoPops() {
    Inbred.FreePed();
    if (Inbred.PedCopy)
      for (int id = 1; id <= Inbred.MaxNoPed; ++id) delete Inbred.PedCopy[id - 1];
    delete[] Inbred.PedCopy;
    delete[] Inbred.PedIdx;
  }

  // One entry of identifier id, as a population run makes it, with its by-identifier copy.
  Ped* Enter(int id) {
    Ped* e = new Ped{Inbred.NoPed + 1, &Inbred.UnknownPed, &Inbred.UnknownPed, nullptr, -1};
    Inbred.Ped[Inbred.NoPed++] = e;
    Inbred.PedIdx[id] = e;
    if (!Inbred.PedCopy[id - 1]) Inbred.PedCopy[id - 1] = new Ped{id, e->Sire, e->Dam, nullptr, -1};
    return e;
  }

  void ExpectFreshPedigree() {
    EXPECT_EQ(Inbred.NoPed, 0);
    EXPECT_EQ(Inbred.NoRedPed, 1);
    EXPECT_EQ(Inbred.UnknownPed.Seq, 0);
    EXPECT_EQ(Inbred.UnknownPed.RedIdx, 0);
    for (int id = 0; id <= Inbred.MaxNoPed; ++id) EXPECT_EQ(Inbred.PedIdx[id], nullptr) << id;
  }
};

TEST(PedigreeTables, SeparatePedigreesKeepTheCopiesOfEarlierPopulations) {
  STwoPops t;
  t.Inbred.AllocMem(&t.Pops[0], 2, false);
  EXPECT_EQ(t.Inbred.MaxNoPed, 71);
  t.ExpectFreshPedigree();
  for (int id = 1; id <= 71; ++id) EXPECT_EQ(t.Inbred.PedCopy[id - 1], nullptr) << id;

  // p1 enters animals 1 and 2, and its pedigree is released at its end.
  t.Enter(1);
  t.Enter(2)->RedIdx = t.Inbred.NoRedPed++;
  Ped** copies = t.Inbred.PedCopy;
  Ped* copy2 = copies[1];
  t.Inbred.FreePed();
  EXPECT_EQ(t.Inbred.Ped, nullptr);

  // p2 starts afresh, with the capacity of the replicate and the copies kept.
  t.Inbred.AllocMem(&t.Pops[1], 2, false);
  EXPECT_EQ(t.Inbred.MaxNoPed, 71);
  t.ExpectFreshPedigree();
  EXPECT_EQ(t.Inbred.PedCopy, copies);
  EXPECT_EQ(t.Inbred.PedCopy[1], copy2);
  EXPECT_EQ(t.Inbred.PedCopy[1]->Seq, 2);
  // Room for all of p2's records and every parent place of its generations.
  for (int id = 1; id <= 35; ++id) t.Enter(id);
  for (int k = 1; k <= 22; ++k) t.Inbred.Ped[k]->RedIdx = t.Inbred.NoRedPed++;
  t.Inbred.RedPed[22][0] = t.Inbred.RedPed[22][1] = 0;
  t.Inbred.RedD[22] = 1.0;
}

TEST(PedigreeTables, AJointPedigreeIsSizedOnceAndGoesOn) {
  STwoPops t;
  t.Inbred.AllocMem(&t.Pops[0], 2, true);
  EXPECT_EQ(t.Inbred.MaxNoPed, 71);
  t.ExpectFreshPedigree();
  Ped* e = t.Enter(3);
  e->RedIdx = t.Inbred.NoRedPed++;
  SPedRec<T>** entries = t.Inbred.Ped;

  t.Inbred.AllocMem(&t.Pops[1], 2, true);
  EXPECT_EQ(t.Inbred.Ped, entries);
  EXPECT_EQ(t.Inbred.NoPed, 1);
  EXPECT_EQ(t.Inbred.NoRedPed, 2);
  EXPECT_EQ(t.Inbred.PedIdx[3], e);
  // Room for every animal of the replicate and the parent places of both populations.
  for (int id = 4; id <= 71; ++id) t.Enter(id);
  for (int k = 1; k <= 66; ++k)
    if (t.Inbred.Ped[k]->RedIdx < 0) t.Inbred.Ped[k]->RedIdx = t.Inbred.NoRedPed++;
  EXPECT_EQ(t.Inbred.NoRedPed, 68);
  t.Inbred.RedPed[67][2] = 71;
  t.Inbred.RedD[67] = 1.0;

  // The run loop releases the joint pedigree at the end of the replicate.
  t.Inbred.FreePed();
  EXPECT_EQ(t.Inbred.Ped, nullptr);
  EXPECT_EQ(t.Inbred.RedPed, nullptr);
  EXPECT_EQ(t.Inbred.RedD, nullptr);
  EXPECT_EQ(t.Inbred.NoPed, 0);
}

}  // namespace
