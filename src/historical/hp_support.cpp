// Checks and small helpers of the historical population, and the routines it calls that are not
// built yet.
#include <cmath>
#include <vector>

#include "foundation/messages.h"
#include "historical/hist_schedule.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::CheckHistSexes() {
  const SHistPop<T>& hp = HistPop;
  std::vector<int> schedule = HistSizeSchedule(hp.Gen, hp.Size, hp.NoPoints);
  bool noMales = false;
  int g = FirstHistGenWithoutParent(schedule, hp.NMaleFirst, hp.NMaleLast, noMales);
  if (g < 0) return;
  if (noMales)
    Abort("Historical generation %d has no males, so generation %d would have no sire.\n"
          "Raise 'nmfhg' or the sizes in 'hg_size'.\n",
          g, g + 1);
  Abort("Historical generation %d has no females, so generation %d would have no dam.\n"
        "Lower 'nmfhg' or raise the sizes in 'hg_size'.\n",
        g, g + 1);
}

template <class T>
void SimClass<T>::GetMeanVar(SSumSS& s, int n) {
  if (n <= 0) {
    s.Sum = s.SS = 0.0;
    return;
  }
  double mean = s.Sum / n;
  double var = n < 2 ? 0.0 : (s.SS - s.Sum * mean) / (n - 1);
  if (std::fabs(mean) < 1e-12) mean = 0.0;
  if (!(var > 0.0)) var = 0.0;
  s.Sum = mean;
  s.SS = var;
}

SIM_INSTANTIATE(void, CheckHistSexes, ())
SIM_INSTANTIATE(void, GetMeanVar, (SSumSS&, int))
