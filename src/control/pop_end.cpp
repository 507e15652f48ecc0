// end_pop: default litter, the numbers of sires and dams of every generation, and the
// refusals of designs that the run could not carry.
#include <climits>
#include <cmath>
#include <vector>

#include "foundation/layout.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Integer part plus one when the fractional part is 0.5 or more; both parts keep the sign of
// x, so a negative value is cut toward zero.
int RoundGrowth(double x) {
  double whole = 0;
  const double frac = std::modf(x, &whole);
  return static_cast<int>(whole) + (frac >= 0.5 ? 1 : 0);
}

// Share counts are 16-bit and the value 30000 marks a freed genome.
constexpr long long kMaxShares = kFreedGenome - 1;
// Bounds are added up saturating at this value, far above every limit they are held against.
constexpr long long kSaturate = 1LL << 40;

long long AddCapped(long long a, long long b) { return a + b > kSaturate ? kSaturate : a + b; }

}  // namespace

template <class T>
void SimClass<T>::PopEnd() {
  CPopulation<T>& p = *CurPop;
  if (p.NoLitterClasses == 0) {
    p.NoLitterClasses = 1;
    p.LitterSize = new int[1]{2};
    p.LitterProb = new double[1]{1.0};
  }
  p.MaxSires = p.NoFounderMales;
  p.MaxDams = p.NoFounderFemales;
  if (p.NoGen >= 1) {
    p.Gen[1].NoSires = p.NoFounderMales;
    p.Gen[1].NoDams = p.NoFounderFemales;
  }
  for (int g = 1; g < p.NoGen; ++g) {
    const SGenRec& cur = p.Gen[g];
    p.Gen[g + 1].NoSires = cur.NoSires + RoundGrowth(p.Gen[cur.SireBase].NoSires * cur.SireGrowth);
    p.Gen[g + 1].NoDams = cur.NoDams + RoundGrowth(p.Gen[cur.DamBase].NoDams * cur.DamGrowth);
    if (p.Gen[g + 1].NoSires > p.MaxSires) p.MaxSires = p.Gen[g + 1].NoSires;
    if (p.Gen[g + 1].NoDams > p.MaxDams) p.MaxDams = p.Gen[g + 1].NoDams;
  }
  CheckParentCounts(p);
  if (CurPop == Pop + NoPop - 1) {
    CheckAnimalCounts();
    CheckShareCounts();
  }
}

// Every generation that is born needs sires and dams to share its matings among.
template <class T>
void SimClass<T>::CheckParentCounts(const CPopulation<T>& p) const {
  for (int g = 1; g <= p.NoGen; ++g) {
    if (p.Gen[g].NoSires <= 0)
      Abort("Pop \"%s\": generation %d would be born from %d sires; every generation needs at "
            "least one sire.\n",
            p.Name, g, p.Gen[g].NoSires);
    if (p.Gen[g].NoDams <= 0)
      Abort("Pop \"%s\": generation %d would be born from %d dams; every generation needs at "
            "least one dam.\n",
            p.Name, g, p.Gen[g].NoDams);
  }
}

// Record indexes, the replicate's animal count and every progeny count are ints: the largest
// litter of every dam slot of every generation must fit, per population and over all of them.
template <class T>
void SimClass<T>::CheckAnimalCounts() const {
  long long total = 0;
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& p = Pop[k];
    int largest = 0;
    for (int c = 0; c < p.NoLitterClasses; ++c)
      if (p.LitterSize[c] > largest) largest = p.LitterSize[c];
    long long n = static_cast<long long>(p.NoFounderMales) + p.NoFounderFemales;
    for (int g = 1; g <= p.NoGen; ++g)
      n = AddCapped(n, static_cast<long long>(p.Gen[g].NoDams) * largest);
    if (n > INT_MAX)
      Abort("Pop \"%s\": up to %s animals could be born; a population can hold at most %s.\n",
            p.Name, FormatNum(n), FormatNum(INT_MAX));
    total = AddCapped(total, n);
  }
  if (total > INT_MAX)
    Abort("Up to %s animals could be born over all populations; a replicate can hold at most "
          "%s.\n",
          FormatNum(total), FormatNum(INT_MAX));
}

// A genome's share count holds its founder copies, its place as a parent and the reservations
// of the founder groups that still draw from its generation. Bound it for every generation
// that founders come from, before anything runs.
template <class T>
void SimClass<T>::CheckShareCounts() const {
  // use[k][g]: founder groups drawing from generation g of population k.
  std::vector<std::vector<long long>> use(NoPop);
  for (int k = 0; k < NoPop; ++k) use[k].assign(Pop[k].NoGen + 1, 0);
  for (int k = 0; k < NoPop; ++k)
    for (int i = 0; i < Pop[k].NoFounderGroups; ++i) {
      const SFounderGroup<T>& grp = Pop[k].Founder[i];
      if (grp.Src) ++use[grp.Src - Pop][grp.Gen];
    }
  // Populations with a founder group on generation g of population k, each once: two groups of
  // one population never take the same animal.
  auto takers = [&](const CPopulation<T>* src, int gen) {
    std::vector<int> q;
    for (int k = 0; k < NoPop; ++k)
      for (int i = 0; i < Pop[k].NoFounderGroups; ++i)
        if (Pop[k].Founder[i].Src == src && (!src || Pop[k].Founder[i].Gen == gen)) {
          q.push_back(k);
          break;
        }
    return q;
  };
  // asFounder[k]: the most a genome can gain by becoming a founder of population k: itself,
  // the reservations on k's generation 0 and what later populations' founders of it add.
  std::vector<long long> asFounder(NoPop, 0);
  for (int k = NoPop - 1; k >= 0; --k) {
    long long c = 1 + use[k][0];
    for (int q : takers(&Pop[k], 0)) c = AddCapped(c, asFounder[q]);
    asFounder[k] = c;
  }
  long long hist = 0;
  for (int q : takers(nullptr, 0)) hist = AddCapped(hist, asFounder[q]);
  if (hist > kMaxShares)
    Abort("Founder groups could share one genome of the last historical generation %s times; "
          "a genome can be shared at most %s times.\n",
          FormatNum(hist), FormatNum(kMaxShares));
  for (int k = 0; k < NoPop; ++k) {
    long long worst = 0;
    int worstGen = 0;
    for (int g = 0; g <= Pop[k].NoGen; ++g) {
      // A newborn: its generation's reservations, its place as a parent, its founder copies.
      long long c = g == 0 ? asFounder[k] : 1 + use[k][g];
      if (g > 0)
        for (int q : takers(&Pop[k], g)) c = AddCapped(c, asFounder[q]);
      if (c > worst) {
        worst = c;
        worstGen = g;
      }
    }
    if (worst > kMaxShares)
      Abort("Pop \"%s\": founder groups could share one genome of generation %d %s times; a "
            "genome can be shared at most %s times.\n",
            Pop[k].Name, worstGen, FormatNum(worst), FormatNum(kMaxShares));
  }
}

SIM_INSTANTIATE(void, PopEnd, ())
template void SimClass<unsigned char>::CheckParentCounts(const CPopulation<unsigned char>&) const;
template void SimClass<unsigned short>::CheckParentCounts(const CPopulation<unsigned short>&) const;
SIM_INSTANTIATE(void, CheckAnimalCounts, () const)
SIM_INSTANTIATE(void, CheckShareCounts, () const)
