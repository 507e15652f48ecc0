// Minimum or maximum coancestry mating: the dams keep their mating slots (and litter sizes)
// while simulated annealing exchanges sires between slots, so that the litter-weighted
// coancestry of the planned matings falls (minf) or rises (maxf). The progress text continues
// the generation's line on standard output only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/print_warn.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

constexpr int kMaxTemperatureSteps = 300;
constexpr double kStartTemperature = 0.5;
constexpr double kCooling = 0.9;

}  // namespace

template <class T>
void SimClass<T>::Anneal(int g, bool maximize) {
  const SGenRec& gen = CurPop->Gen[g];
  const int nSires = gen.NoSires, nDams = gen.NoDams;
  Progress(", Mating:");

  // Initial solution: both lists shuffled twice, sires first, then the dams spread evenly over
  // the sires. The random mating list makes the second pair of shuffles and the spreading.
  Sort.ShufflePar(nSires, CurPop->Sires);
  Sort.ShufflePar(nDams, CurPop->Dams);
  RandomMatingList(g);

  if (CurPop->Cped)
    Inbred.CreateA_FromCPed(CurPop, g, Mating, CoanMat, LastID);
  else
    Inbred.CreateA(CurPop, g, Mating, CoanMat);

  const long long n = std::max(nSires, nDams);
  const long long attempts = 200 * n;
  const long long enough = 20 * n;
  // A step with this few acceptances counts as frozen.
  const long long frozen = static_cast<long long>(static_cast<double>(attempts) * 0.001);
  double temperature = kStartTemperature;
  for (int step = 0; step < kMaxTemperatureSteps; ++step) {
    long long accepted = 0;
    for (long long k = 0; k < attempts && accepted < enough; ++k)
      ChooseCheckAccept(gen.LitterSizes, accepted, temperature, maximize);
    if (accepted <= frozen) {
      Progress(" optimized");
      return;
    }
    temperature *= kCooling;
  }
  Progress(" not optimized");
  PW.Warn("%s - Pop \"%s\" G%d: After %d temperature steps, matings were not optimized.\n",
          WarnTag, CurPop->Name, g, kMaxTemperatureSteps);
  ++NoWarn;
}

template <class T>
void SimClass<T>::ChooseCheckAccept(const int* litterSizes, long long& accepted,
                                    double temperature, bool maximize) {
  const int n = NoMating;
  const double u1 = MyRnd.genrand_real2();
  const double u2 = MyRnd.genrand_real2();
  // A single mating has no other slot to exchange its sire with.
  if (n < 2) return;
  const int a = std::min(static_cast<int>(u1 * n), n - 1);
  int b = std::min(static_cast<int>(u2 * (n - 1)), n - 2);
  if (b >= a) ++b;  // uniform over the slots other than a

  SMD<T>& ma = Mating[a];
  SMD<T>& mb = Mating[b];
  const double la = litterSizes[a], lb = litterSizes[b];
  const double before = CoanMat[ma.SireIdx][ma.DamIdx] * la + CoanMat[mb.SireIdx][mb.DamIdx] * lb;
  const double after = CoanMat[ma.SireIdx][mb.DamIdx] * lb + CoanMat[mb.SireIdx][ma.DamIdx] * la;
  const double delta = maximize ? before - after : after - before;  // negative is better

  bool exchange = false;
  if (delta < 0)
    exchange = true;
  else if (delta > 0)
    exchange = std::exp(-delta / temperature) > MyRnd.genrand_real2();
  if (!exchange) return;
  std::swap(ma.Sire, mb.Sire);
  std::swap(ma.SireIdx, mb.SireIdx);
  ++accepted;
}

SIM_INSTANTIATE(void, Anneal, (int, bool))
SIM_INSTANTIATE(void, ChooseCheckAccept, (const int*, long long&, double, bool))
