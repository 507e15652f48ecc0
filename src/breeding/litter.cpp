// Litter sizes of every dam slot, the layout of each generation's records, and the sexes of
// the newborns.
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Integer part plus one when the fractional part is at least 0.5 (x is never negative here).
int RoundHalfUp(double x) {
  double whole = 0;
  const double frac = std::modf(x, &whole);
  return static_cast<int>(whole) + (frac >= 0.5 ? 1 : 0);
}

// The class of uniform u: the first class c whose running sum s satisfies s <= u < s + p(c).
// Rounding of the running sum can leave u past every class; it then takes the last class that
// has a probability above 0.
int DrawClass(const double* prob, int n, double u) {
  double sum = 0;
  for (int c = 0; c < n; ++c) {
    if (sum <= u && u < sum + prob[c]) return c;
    sum += prob[c];
  }
  int last = n - 1;
  while (last > 0 && prob[last] <= 0) --last;
  return last;
}

constexpr int kMaxLitterSize = 1000;

}  // namespace

template <class T>
void SimClass<T>::SimLitterSize(int rep) {
  for (int k = 0; k < NoPop; ++k) {
    CPopulation<T>& p = Pop[k];
    // A size listed in two classes is counted under the later one.
    std::vector<int> classOf(kMaxLitterSize + 1, 0);
    for (int c = 0; c < p.NoLitterClasses; ++c) classOf[p.LitterSize[c]] = c;

    for (int g = 1; g <= p.NoGen; ++g) {
      SGenRec& gen = p.Gen[g];
      for (int j = 0; j < gen.NoDams; ++j) {
        const int c = p.NoLitterClasses == 1
                          ? 0
                          : DrawClass(p.LitterProb, p.NoLitterClasses, MyRnd.genrand_real2());
        gen.LitterSizes[j] = p.LitterSize[c];
      }
    }

    SGenRec& g0 = p.Gen[0];
    g0.Size = p.NoFounderMales + p.NoFounderFemales;
    g0.First = 0;
    g0.Last = g0.Size - 1;
    p.NoAnim = g0.Size;
    for (int c = 0; c < p.NoLitterClasses; ++c) p.Stat[0].LitterSizeCounts[c] = 0;

    for (int g = 1; g <= p.NoGen; ++g) {
      SGenRec& gen = p.Gen[g];
      int* counts = p.Stat[g].LitterSizeCounts;
      for (int c = 0; c < p.NoLitterClasses; ++c) counts[c] = 0;
      gen.First = p.NoAnim;
      int sum = 0;
      for (int j = 0; j < gen.NoDams; ++j) {
        sum += gen.LitterSizes[j];
        ++counts[classOf[gen.LitterSizes[j]]];
      }
      p.NoAnim += sum;
      gen.Size = sum;
      gen.Last = p.NoAnim - 1;
    }

    // Several litter-size classes with rnd_ug were refused before the run (RefuseByParameters).
    if (p.MatingDesign == MatingRndUG && rep == 1) {
      // A note for the console only.
      std::printf("Info - Pop \"%s\": With rnd_ug (random union of gametes) mating design, dams "
                  "may not have the same number of progeny.\nAverage number of progeny per dam: "
                  "%d\n",
                  p.Name, p.LitterSize[0]);
    }
  }
}

template <class T>
void SimClass<T>::AssignSex(int g, bool randomUnion) {
  CPopulation<T>& p = *CurPop;
  const SGenRec& gen = p.Gen[g];
  SGenStat& stat = p.Stat[g];
  SRec<T>* recs = p.Anim + gen.First;
  const int n = gen.Size;
  auto makeMale = [&](SRec<T>& r) {
    r.Sex = 1;
    r.HasRec = MaleRec;
    ++stat.NMale;
  };
  auto makeFemale = [](SRec<T>& r) {
    r.Sex = 0;
    r.HasRec = true;
  };

  switch (p.SexMode) {
    case SexFix: {
      const int males = RoundHalfUp(n * p.Pmp);
      for (int i = 0; i < n; ++i) makeFemale(recs[i]);
      for (int made = 0; made < males;) {
        int k = static_cast<int>(MyRnd.genrand_real2() * n);
        if (k >= n) k = n - 1;
        if (recs[k].Sex == 1) continue;
        makeMale(recs[k]);
        ++made;
      }
      stat.NFemale = n - stat.NMale;
      break;
    }
    case SexFixLitter: {
      SRec<T>* r = recs;
      for (int m = 0; m < NoMating; ++m) {
        const int size = gen.LitterSizes[m];
        const int males = RoundHalfUp(size * p.Pmp);
        for (int i = 0; i < size; ++i, ++r) {
          if (i < males) {
            makeMale(*r);
          } else {
            makeFemale(*r);
            ++stat.NFemale;
          }
        }
      }
      break;
    }
    case SexRandom: {
      // Litters lie one after another in slot order, so record order is slot order.
      const int count = randomUnion ? n : [&] {
        int s = 0;
        for (int m = 0; m < NoMating; ++m) s += gen.LitterSizes[m];
        return s;
      }();
      for (int i = 0; i < count; ++i) {
        recs[i].HasRec = true;
        if (p.Pmp > MyRnd.genrand_real2()) {
          makeMale(recs[i]);
        } else {
          makeFemale(recs[i]);
          ++stat.NFemale;
        }
      }
      break;
    }
  }
}

SIM_INSTANTIATE(void, SimLitterSize, (int))
SIM_INSTANTIATE(void, AssignSex, (int, bool))
