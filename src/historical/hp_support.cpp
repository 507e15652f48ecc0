// Checks and small helpers of the historical population, and the routines it calls that are not
// built yet.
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

SIM_INSTANTIATE(void, CheckHistSexes, ())
