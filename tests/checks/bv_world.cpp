#include "bv_world.h"

#include <cstdio>

#include "foundation/globals.h"

namespace checks_test {

template <class T>
SBVWorld<T>::SBVWorld(const std::string& command) {
  ErrorTag = "Error";
  WarnTag = "Warning";
  IsTerminal = false;
  SimClass<T>& s = *S;
  s.UnknownParent.ID = 0;
  s.UnknownParent.F = -1;

  P.Name = const_cast<char*>("p1");
  P.NoFounderMales = 2;
  P.NoFounderFemales = 2;
  P.NoGen = 1;
  P.Gen = Gen;
  P.EBVMethod = EBVExternal;
  std::snprintf(P.ExternalBvCommand, sizeof P.ExternalBvCommand, "%s", command.c_str());
  P.Anim = Anim.data();
  P.NoAnim = static_cast<int>(Anim.size());

  // Founders, then the litters of sire 2 x dam 3 and sire 1 x dam 4.
  const int sire[8] = {0, 0, 0, 0, 2, 2, 1, 1};
  const int dam[8] = {0, 0, 0, 0, 3, 3, 4, 4};
  for (int i = 0; i < 8; ++i) {
    SRec<T>& r = Anim[i];
    r.ID = i + 1;
    r.Sire = sire[i] ? &Anim[sire[i] - 1] : &s.UnknownParent;
    r.Dam = dam[i] ? &Anim[dam[i] - 1] : &s.UnknownParent;
    r.Sex = (i < 2 || i == 4 || i == 6) ? 1 : 0;
    r.Gen = i < 4 ? 0 : 1;
    r.F = i < 4 ? 0 : 0.0625 * (i - 3);
    r.Homo = 0.25 + 0.125 * (i % 4);
    r.HasRec = i != 1 && i != 5;
    r.Phen = 1.5 - 0.5 * i;
    r.Res = 0.25 * i - 1;
    r.Polygene = 0.125 * i - 0.5;
    r.QTL = 0.375;
    r.EBV = 0.1 * (i + 1);
  }
  Anim[0].NMPrg = 1;
  Anim[0].NFPrg = 1;
  Anim[1].NMPrg = 1;
  Anim[1].NFPrg = 1;
  Anim[2].NMPrg = Anim[2].NFPrg = 1;
  Anim[3].NMPrg = Anim[3].NFPrg = 1;
  Other = Anim[0];
  Other.ID = 9;
  Other.EBV = -7;

  // Parents of generation 1, in the order culling and mating left them.
  Sires = {&Anim[1], &Anim[0]};
  Dams = {&Anim[3], &Anim[2]};
  P.Sires = Sires.data();
  P.Dams = Dams.data();
  Gen[1].NoSires = 2;
  Gen[1].NoDams = 2;
  Gen[1].First = 4;
  Gen[1].Last = 7;
  s.CurPop = &P;
  s.Pop = &P;
  s.NoPop = 1;

  // The other population's animal entered the pedigree first.
  CInbred<T>& ped = s.Inbred;
  ped.MaxNoPed = 20;
  PedIdx.assign(ped.MaxNoPed + 1, nullptr);
  ped.PedIdx = PedIdx.data();
  ped.UnknownPed.Seq = 0;
  for (int k = 0; k < 9; ++k) {
    SRec<T>* rec = k == 0 ? &Other : &Anim[k - 1];
    SPedRec<T>& e = Entries[k];
    e.Seq = k + 1;
    e.Rec = rec;
    e.Sire = e.Dam = &ped.UnknownPed;
    e.RedIdx = -1;
    PedIdx[rec->ID] = &e;
  }
  ped.NoPed = 9;
}

template struct SBVWorld<unsigned char>;
template struct SBVWorld<unsigned short>;

}  // namespace checks_test
