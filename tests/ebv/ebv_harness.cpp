#include "ebv_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "reference/inbreeding_ref.h"
#include "support/run_binary.h"

namespace ebv_test {

template <class T>
CEBVPop<T>::CEBVPop(const SPopSpec& spec, int capacity, unsigned seed)
    : S(std::make_unique<SimClass<T>>()), Pops(1), Rng(seed), Spec(spec) {
  ErrorTag = "Error";
  WarnTag = "Warning";
  IsTerminal = false;
  SimClass<T>& s = *S;
  s.VarPoly = spec.VarPoly;
  s.VarQTL = 0.0;
  s.VarRes = spec.VarRes;
  s.H2 = spec.VarPoly / (spec.VarPoly + spec.VarRes);
  s.MaleRec = spec.MaleRec;
  s.UnknownParent.F = -1.0;
  s.NoPop = 1;
  s.Pop = s.CurPop = Pops.data();

  CPopulation<T>& p = Pops[0];
  p.EBVMethod = EBVNone;
  p.Accur = p.AccurMale = p.AccurFemale = -1.0;
  p.VarA = spec.VarPoly;
  p.NoFounderMales = spec.FounderMales;
  p.NoFounderFemales = spec.FounderFemales;

  Anim.assign(capacity, SRec<T>{});
  PedIdx.assign(capacity + 1, nullptr);
  PedList.assign(capacity, nullptr);
  s.Inbred.Ped = PedList.data();
  s.Inbred.PedIdx = PedIdx.data();
  s.Inbred.UnknownPed = SPedRec<T>();
  s.Inbred.UnknownPed.Rec = &s.UnknownParent;

  const int c = spec.FounderMales + spec.FounderFemales;
  std::normal_distribution<double> poly(0.0, std::sqrt(spec.VarPoly));
  for (int i = 0; i < c; ++i) {
    SRec<T>& r = Anim[N];
    r.Sex = i < spec.FounderMales ? 1 : 0;
    r.Polygene = poly(Rng);
    Enter(N++);
  }
  GenRecs.assign(1, SGenRec{});
  GenRecs[0].First = 0;
  GenRecs[0].Last = c - 1;
  GenRecs[0].Size = c;
  SireLists.assign(1, {});
  DamLists.assign(1, {});
  Refresh();
}

template <class T>
CEBVPop<T>::~CEBVPop() {
  S->Pop = S->CurPop = nullptr;
  S->Inbred.Ped = S->Inbred.PedIdx = nullptr;
}

template <class T>
void CEBVPop<T>::Enter(int i) {
  SimClass<T>& s = *S;
  SRec<T>& r = Anim[i];
  r.ID = i + 1;
  if (!r.Sire) r.Sire = &s.UnknownParent;
  if (!r.Dam) r.Dam = &s.UnknownParent;
  r.HasRec = r.Sex == 0 || Spec.MaleRec;
  std::normal_distribution<double> res(0.0, std::sqrt(Spec.VarRes));
  r.Res = res(Rng);
  r.Phen = r.HasRec ? r.Polygene + r.QTL + r.Res : 0.0;
  auto entryOf = [&](const SRec<T>* parent) {
    return parent->ID > 0 ? PedIdx[parent->ID] : &s.Inbred.UnknownPed;
  };
  auto e = std::make_unique<SPedRec<T>>();
  e->Rec = &r;
  e->Sire = entryOf(r.Sire);
  e->Dam = entryOf(r.Dam);
  e->RedIdx = -1;
  e->Seq = ++s.Inbred.NoPed;
  PedList[e->Seq - 1] = e.get();
  PedIdx[r.ID] = e.get();
  Entries.push_back(std::move(e));
}

template <class T>
void CEBVPop<T>::AddGeneration(int n) {
  const SGenRec& prev = GenRecs.back();
  std::vector<SRec<T>*> males, females;
  for (int i = prev.First; i <= prev.Last; ++i)
    (Anim[i].Sex == 1 ? males : females).push_back(&Anim[i]);
  std::shuffle(males.begin(), males.end(), Rng);
  std::shuffle(females.begin(), females.end(), Rng);
  males.resize(std::min<std::size_t>(males.size(), Spec.Sires));
  females.resize(std::min<std::size_t>(females.size(), Spec.Dams));
  ASSERT_FALSE(males.empty() || females.empty()) << "no parents for the next generation";

  SGenRec g{};
  g.First = N;
  g.Last = N + n - 1;
  g.Size = n;
  g.NoSires = static_cast<int>(males.size());
  g.NoDams = static_cast<int>(females.size());
  ASSERT_LE(N + n, static_cast<int>(Anim.size()));
  std::normal_distribution<double> mendel(0.0, std::sqrt(0.5 * Spec.VarPoly));
  std::normal_distribution<double> fresh(0.0, std::sqrt(Spec.VarPoly));
  for (int k = 0; k < n; ++k) {
    SRec<T>& r = Anim[N];
    r.Sire = males[Rng() % males.size()];
    r.Dam = females[Rng() % females.size()];
    r.Sex = k % 2 == 0 ? 1 : 0;  // alternating, so every generation has both sexes
    r.Gen = Gens() + 1;
    r.Polygene = Spec.IndependentTBV ? fresh(Rng)
                                     : 0.5 * (r.Sire->Polygene + r.Dam->Polygene) + mendel(Rng);
    (r.Sex == 1 ? r.Sire->NMPrg : r.Sire->NFPrg) += 1;
    (r.Sex == 1 ? r.Dam->NMPrg : r.Dam->NFPrg) += 1;
    Enter(N++);
  }
  GenRecs.push_back(g);
  SireLists.push_back(males);
  DamLists.push_back(females);
  Refresh();
}

template <class T>
void CEBVPop<T>::Refresh() {
  std::vector<int> sire, dam;
  std::vector<bool> hasRec;
  std::vector<double> y;
  Columns(sire, dam, hasRec, y);
  const std::vector<double> f = RefTabularInbreeding(sire, dam);
  for (int i = 0; i < N; ++i) Anim[i].F = f[i];
  Stats.assign(GenRecs.size() + 1, SGenStat{});
  CPopulation<T>& p = Pops[0];
  p.Anim = Anim.data();
  p.NoAnim = N;
  p.Gen = GenRecs.data();
  p.NoGen = Gens();
  p.Stat = Stats.data();
  UseParents(Gens());
}

template <class T>
void CEBVPop<T>::UseParents(int g) {
  Pops[0].Sires = SireLists[g].data();
  Pops[0].Dams = DamLists[g].data();
}

template <class T>
void CEBVPop<T>::Columns(std::vector<int>& sire, std::vector<int>& dam, std::vector<bool>& hasRec,
                         std::vector<double>& y) const {
  sire.clear();
  dam.clear();
  hasRec.clear();
  y.clear();
  for (int i = 0; i < N; ++i) {
    const SRec<T>& r = Anim[i];
    sire.push_back(r.Sire->ID);
    dam.push_back(r.Dam->ID);
    hasRec.push_back(r.HasRec);
    y.push_back(r.HasRec ? r.Phen : 0.0);
  }
}

template <class T>
std::vector<double> CEBVPop<T>::EBVs() const {
  std::vector<double> e;
  for (int i = 0; i < N; ++i) e.push_back(Anim[i].EBV);
  return e;
}

template class CEBVPop<unsigned char>;
template class CEBVPop<unsigned short>;

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double ma = 0.0, mb = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i] / n;
    mb += b[i] / n;
  }
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

}  // namespace ebv_test
