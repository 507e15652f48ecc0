#include "pedigree_fixture.h"

#include <algorithm>
#include <random>

namespace pedigree_test {

void SPlan::ParentColumns(std::vector<int>& sire, std::vector<int>& dam) const {
  sire.assign(Founders, 0);
  dam.assign(Founders, 0);
  for (const auto& g : Gens)
    for (const SMatingPlan& m : g) {
      sire.push_back(m.Sire + 1);
      dam.push_back(m.Dam + 1);
    }
}

SPlan RandomPlan(unsigned seed, const SPlanShape& shape) {
  std::mt19937 rng(seed);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  SPlan plan;
  plan.Founders = uniform(shape.MinFounders, shape.MaxFounders);
  int n = plan.Founders;
  const int gens = uniform(shape.MinGens, shape.MaxGens);
  for (int g = 0, last = 0; g < gens; ++g) {
    std::vector<int> males, females;
    for (int a = shape.LastGenOnly ? last : 0; a < n; ++a)
      (a % 2 == 0 ? males : females).push_back(a);
    last = n;
    std::shuffle(males.begin(), males.end(), rng);
    std::shuffle(females.begin(), females.end(), rng);
    males.resize(std::min<int>(males.size(), uniform(1, shape.MaxSires)));
    females.resize(std::min<int>(females.size(), uniform(1, shape.MaxDams)));
    if (shape.OneToOne) males.resize(std::min(males.size(), females.size()));
    // With parents from the last generation only, every generation needs both sexes.
    std::vector<SMatingPlan> matings(uniform(shape.LastGenOnly ? 2 : 1, shape.MaxOffspring));
    for (SMatingPlan& m : matings) {
      m.Sire = males[uniform(0, static_cast<int>(males.size()) - 1)];
      m.Dam = females[uniform(0, static_cast<int>(females.size()) - 1)];
      if (shape.OneToOne)
        m.Dam = females[std::find(males.begin(), males.end(), m.Sire) - males.begin()];
      if (shape.UnknownPercent > 0 && uniform(0, 99) < shape.UnknownPercent)
        (uniform(0, 1) ? m.Sire : m.Dam) = -1;
    }
    n += static_cast<int>(matings.size());
    plan.Gens.push_back(std::move(matings));
  }
  return plan;
}

namespace {

// The distinct known parents of one generation's matings, sires first, in order of first use.
std::vector<int> ParentsOf(const std::vector<SMatingPlan>& matings) {
  std::vector<int> sires, dams;
  for (const SMatingPlan& m : matings) {
    if (m.Sire >= 0 && std::find(sires.begin(), sires.end(), m.Sire) == sires.end())
      sires.push_back(m.Sire);
    if (m.Dam >= 0 && std::find(dams.begin(), dams.end(), m.Dam) == dams.end())
      dams.push_back(m.Dam);
  }
  sires.insert(sires.end(), dams.begin(), dams.end());
  return sires;
}

}  // namespace

template <class T>
CPedigreeFixture<T>::CPedigreeFixture(const SPlan& plan, int threads, bool skip) {
  Unknown.F = -1.0;
  // Room for one extra generation of up to 64 offspring and parents.
  const int extra = 64;
  Anim.assign(plan.NoAnim() + extra, SRec<T>{});
  for (std::size_t a = 0; a < Anim.size(); ++a) {
    Anim[a].ID = static_cast<int>(a) + 1;
    Anim[a].Sex = a % 2 == 0 ? 1 : 0;
    Anim[a].Sire = Anim[a].Dam = &Unknown;
  }
  GenRecs.assign(plan.Gens.size() + 2, SGenRec{});
  for (std::size_t g = 0; g < plan.Gens.size(); ++g) {
    int sires = 0;
    for (int a : ParentsOf(plan.Gens[g])) sires += a % 2 == 0 ? 1 : 0;
    GenRecs[g + 1].NoSires = sires;
    GenRecs[g + 1].NoDams = static_cast<int>(ParentsOf(plan.Gens[g]).size()) - sires;
  }
  GenRecs.back().NoSires = GenRecs.back().NoDams = extra;
  Pop.NoAnim = static_cast<int>(Anim.size());
  Pop.NoFounderMales = plan.Founders;
  Pop.NoFounderGroups = 1;
  Pop.Founder[0].N = plan.Founders;
  Pop.NoGen = static_cast<int>(GenRecs.size()) - 1;
  Pop.Gen = GenRecs.data();
  for (int g = 1; g <= Pop.NoGen; ++g) ParentSlots += GenRecs[g].NoSires + GenRecs[g].NoDams;

  Inbred.NoThread = threads;
  Inbred.AllocMem(&Pop, 1, false);
  for (int a = 0; a < plan.Founders; ++a) Enter(a);
  Inbred.ComputeF(1, skip);
  for (const auto& matings : plan.Gens) AddGeneration(matings, Next + 1, skip);
}

template <class T>
CPedigreeFixture<T>::~CPedigreeFixture() {
  Inbred.FreePed();
  delete[] Inbred.PedIdx;
  delete[] Inbred.PedCopy;
}

template <class T>
void CPedigreeFixture<T>::AddGeneration(const std::vector<SMatingPlan>& matings, int fromId,
                                        bool skip) {
  for (int a : ParentsOf(matings)) EnterParent(a);
  ASSERT_LE(Inbred.NoRedPed, ParentSlots + 1) << "reduced pedigree beyond its room";
  for (const SMatingPlan& m : matings) {
    SRec<T>& r = Anim[Next];
    r.Sire = m.Sire >= 0 ? &Anim[m.Sire] : &Unknown;
    r.Dam = m.Dam >= 0 ? &Anim[m.Dam] : &Unknown;
    Enter(Next);
  }
  Inbred.ComputeF(fromId, skip);
}

template <class T>
SPedRec<T>* CPedigreeFixture<T>::EntryOf(const SRec<T>* parent) {
  SPedRec<T>* e = parent->ID > 0 ? Inbred.PedIdx[parent->ID] : nullptr;
  return e ? e : &Inbred.UnknownPed;
}

template <class T>
void CPedigreeFixture<T>::Enter(int a) {
  ASSERT_EQ(a, Next);
  SRec<T>& r = Anim[a];
  auto* e = new SPedRec<T>();
  e->Rec = &r;
  e->Sire = EntryOf(r.Sire);
  e->Dam = EntryOf(r.Dam);
  e->RedIdx = -1;
  e->Seq = ++Inbred.NoPed;
  Inbred.Ped[Inbred.NoPed - 1] = e;
  Inbred.PedIdx[r.ID] = e;
  r.F = -1.0;
  ++Next;
}

template <class T>
void CPedigreeFixture<T>::EnterParent(int a) {
  SRec<T>& r = Anim[a];
  SPedRec<T>* e = Inbred.PedIdx[r.ID];
  if (e->RedIdx != -1) return;
  const int k = Inbred.NoRedPed++;
  e->RedIdx = k;
  Inbred.RedPed[k][0] = e->Sire->RedIdx;
  Inbred.RedPed[k][1] = e->Dam->RedIdx;
  Inbred.RedPed[k][2] = e->Seq;
  Inbred.RedD[k] = MendelianVariance(r.Sire->F, r.Dam->F);
}

template <class T>
std::vector<double> CPedigreeFixture<T>::F() const {
  std::vector<double> f;
  for (int a = 0; a < Next; ++a) f.push_back(Anim[a].F);
  return f;
}

template class CPedigreeFixture<unsigned char>;
template class CPedigreeFixture<unsigned short>;

}  // namespace pedigree_test
