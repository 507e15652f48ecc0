#include "mating_world.h"

#include <algorithm>
#include <random>

#include "reference/coancestry_ref.h"

namespace mating_test {

std::vector<int> SPedigree::SireColumn() const {
  std::vector<int> c;
  for (int s : Sire) c.push_back(s + 1);
  return c;
}

std::vector<int> SPedigree::DamColumn() const {
  std::vector<int> c;
  for (int d : Dam) c.push_back(d + 1);
  return c;
}

SPedigree RandomPedigree(unsigned seed, int n, int founders, double unknownShare) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  SPedigree p;
  for (int a = 0; a < n; ++a) {
    if (a < founders) {
      p.Sire.push_back(-1);
      p.Dam.push_back(-1);
      continue;
    }
    // Parents from the recent past, so that relatives mate often.
    const int lo = std::max(0, a - 3 * founders);
    std::uniform_int_distribution<int> pick(lo / 2, (a - 1) / 2);
    int s = 2 * pick(rng), d = 2 * pick(rng) + 1;
    if (d >= a) d = -1;
    if (unit(rng) < unknownShare) (unit(rng) < 0.5 ? s : d) = -1;
    p.Sire.push_back(s);
    p.Dam.push_back(d);
  }
  return p;
}

template <class T>
CMatingWorld<T>::CMatingWorld(const SPedigree& ped, int threads) : Sim(new SimClass<T>()) {
  const int n = static_cast<int>(ped.Sire.size());
  SimClass<T>& s = *Sim;
  s.UnknownParent.F = -1.0;
  s.NThread = threads;
  s.Pop = &Pop;
  s.CurPop = &Pop;
  s.NoPop = 1;
  s.LastID = n;
  Pop.Name = &name_[0];

  const auto a = RefRelationship(ped.SireColumn(), ped.DamColumn(), true);
  Anim.assign(n, SRec<T>());
  for (int i = 0; i < n; ++i) {
    SRec<T>& r = Anim[i];
    r.ID = i + 1;
    r.Sex = i % 2 == 0 ? 1 : 0;
    r.Sire = ped.Sire[i] >= 0 ? &Anim[ped.Sire[i]] : &s.UnknownParent;
    r.Dam = ped.Dam[i] >= 0 ? &Anim[ped.Dam[i]] : &s.UnknownParent;
    r.F = a[i][i] - 1.0;
  }

  CInbred<T>& in = s.Inbred;
  in.UnknownPed.Seq = 0;
  in.UnknownPed.RedIdx = 0;
  in.UnknownPed.Sire = in.UnknownPed.Dam = nullptr;
  in.NoThread = threads;
  entries_.assign(n, SPedRec<T>());
  copies_.assign(n, SPedRec<T>());
  pedIdx_.assign(n + 1, nullptr);
  ped_.assign(n, nullptr);
  pedCopy_.assign(n, nullptr);
  redD_.assign(n + 1, 0.0);
  redPed_.assign(3 * (n + 1), 0);
  int(*redPed)[3] = reinterpret_cast<int(*)[3]>(redPed_.data());
  for (int i = 0; i < n; ++i) {
    SPedRec<T>& e = entries_[i];
    e.Seq = i + 1;
    e.Rec = &Anim[i];
    e.Sire = ped.Sire[i] >= 0 ? &entries_[ped.Sire[i]] : &in.UnknownPed;
    e.Dam = ped.Dam[i] >= 0 ? &entries_[ped.Dam[i]] : &in.UnknownPed;
    e.RedIdx = i + 1;  // every animal is a parent, in order of entry
    redPed[i + 1][0] = e.Sire->RedIdx;
    redPed[i + 1][1] = e.Dam->RedIdx;
    redPed[i + 1][2] = e.Seq;
    redD_[i + 1] = 0.5 - 0.25 * (Anim[i].Sire->F + Anim[i].Dam->F);
    pedIdx_[i + 1] = &e;
    ped_[i] = &e;

    SPedRec<T>& c = copies_[i];
    c = e;
    if (ped.Sire[i] >= 0) c.Sire = &copies_[ped.Sire[i]];
    if (ped.Dam[i] >= 0) c.Dam = &copies_[ped.Dam[i]];
    pedCopy_[i] = &c;
  }
  in.PedIdx = pedIdx_.data();
  in.Ped = ped_.data();
  in.PedCopy = pedCopy_.data();
  in.RedD = redD_.data();
  in.RedPed = redPed;
  in.MaxNoPed = n;
  in.NoPed = n;
  in.NoRedPed = n + 1;
}

template <class T>
CMatingWorld<T>::~CMatingWorld() {
  // The tables belong to the vectors; nothing is freed through the simulator.
  CInbred<T>& in = Sim->Inbred;
  in.Ped = nullptr;
  in.PedIdx = nullptr;
  in.PedCopy = nullptr;
  in.RedD = nullptr;
  in.RedPed = nullptr;
  Sim->CoanMat = nullptr;
  Sim->Mating = nullptr;
}

template <class T>
void CMatingWorld<T>::SetParents(const std::vector<int>& sires, const std::vector<int>& dams,
                                 const std::vector<int>& litters) {
  sires_.clear();
  dams_.clear();
  for (int a : sires) sires_.push_back(&Anim[a]);
  for (int a : dams) dams_.push_back(&Anim[a]);
  litters_ = litters;
  gens_.assign(2, SGenRec());
  gens_[1].NoSires = static_cast<int>(sires.size());
  gens_[1].NoDams = static_cast<int>(dams.size());
  gens_[1].LitterSizes = litters_.data();
  Pop.Gen = gens_.data();
  Pop.NoGen = 1;
  Pop.Sires = sires_.data();
  Pop.Dams = dams_.data();
  Pop.MaxSires = gens_[1].NoSires;
  Pop.MaxDams = gens_[1].NoDams;

  mating_.assign(dams.size(), SMD<T>());
  Sim->Mating = mating_.data();
  Sim->NoMating = 0;
  block_.assign(sires.size() * dams.size(), -1.0);
  rows_.assign(sires.size(), nullptr);
  for (std::size_t i = 0; i < sires.size(); ++i) rows_[i] = block_.data() + i * dams.size();
  Sim->CoanMat = rows_.data();
}

template <class T>
void CMatingWorld<T>::DropCopy(int a) {
  pedCopy_[a] = nullptr;
}

template class CMatingWorld<unsigned char>;
template class CMatingWorld<unsigned short>;

}  // namespace mating_test
