// end_pop: default litter, the numbers of sires and dams of every generation, and the
// refusals of designs that the run could not carry.
#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/round_growth.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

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
  // Counts that grow past what a population can hold are refused before they are stored.
  auto grown = [&](int g, long long n, const char* parents) {
    if (n > INT_MAX)
      Abort("Pop \"%s\": generation %d would be born from %s %s; a population can hold at most "
            "%s animals.\n",
            p.Name, g, FormatNum(n), parents, FormatNum(INT_MAX));
    return static_cast<int>(n);
  };
  for (int g = 1; g < p.NoGen; ++g) {
    const SGenRec& cur = p.Gen[g];
    p.Gen[g + 1].NoSires = grown(
        g + 1, cur.NoSires + RoundGrowth(p.Gen[cur.SireBase].NoSires * cur.SireGrowth), "sires");
    p.Gen[g + 1].NoDams = grown(
        g + 1, cur.NoDams + RoundGrowth(p.Gen[cur.DamBase].NoDams * cur.DamGrowth), "dams");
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
  // For every source generation (population index, generation; -1 for the historical one):
  // the founder groups drawing from it, and the populations among them, each once, since two
  // groups of one population never take the same animal.
  struct SUse {
    long long Groups = 0;
    std::vector<int> Takers;
  };
  std::map<std::pair<int, int>, SUse> use;
  for (int k = 0; k < NoPop; ++k)
    for (int i = 0; i < Pop[k].NoFounderGroups; ++i) {
      const SFounderGroup<T>& grp = Pop[k].Founder[i];
      SUse& u = use[grp.Src ? std::make_pair(static_cast<int>(grp.Src - Pop), grp.Gen)
                            : std::make_pair(-1, 0)];
      ++u.Groups;
      if (u.Takers.empty() || u.Takers.back() != k) u.Takers.push_back(k);
    }
  auto groupsOn = [&](int k, int g) {
    const auto it = use.find({k, g});
    return it == use.end() ? 0LL : it->second.Groups;
  };
  // asFounder[k]: the most one genome can gain by becoming a founder of population k: its
  // place as a parent, the reservations on k's generation 0, and what later populations'
  // founders of it add. Sources always come earlier, so k runs backwards.
  std::vector<long long> asFounder(NoPop, 0);
  auto fromTakers = [&](const SUse& u) {
    long long c = 0;
    for (int q : u.Takers) c = AddCapped(c, asFounder[q]);
    return c;
  };
  for (int k = NoPop - 1; k >= 0; --k) {
    asFounder[k] = 1 + groupsOn(k, 0);
    const auto it = use.find({k, 0});
    if (it != use.end()) asFounder[k] = AddCapped(asFounder[k], fromTakers(it->second));
  }
  for (const auto& [src, u] : use) {
    // A newborn of the source generation: its reservations, its place as a parent, and its
    // founder copies; a historical animal: its founder copies only. Generation 0 of a
    // population holds copies whose bound is counted where their genome was born.
    if (src.first >= 0 && src.second == 0) continue;
    const long long c =
        src.first < 0 ? fromTakers(u) : AddCapped(1 + u.Groups, fromTakers(u));
    if (c <= kMaxShares) continue;
    if (src.first < 0)
      Abort("Founder groups could share one genome of the last historical generation %s "
            "times; a genome can be shared at most %s times.\n",
            FormatNum(c), FormatNum(kMaxShares));
    Abort("Pop \"%s\": founder groups could share one genome of generation %d %s times; a "
          "genome can be shared at most %s times.\n",
          Pop[src.first].Name, src.second, FormatNum(c), FormatNum(kMaxShares));
  }
}

SIM_INSTANTIATE(void, PopEnd, ())
template void SimClass<unsigned char>::CheckParentCounts(const CPopulation<unsigned char>&) const;
template void SimClass<unsigned short>::CheckParentCounts(const CPopulation<unsigned short>&) const;
SIM_INSTANTIATE(void, CheckAnimalCounts, () const)
SIM_INSTANTIATE(void, CheckShareCounts, () const)
