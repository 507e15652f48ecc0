// Size schedule and male counts of the historical generations.
#include "historical/hist_schedule.h"

#include <cstddef>

std::vector<int> HistSizeSchedule(const int* gen, const int* size, int nPoints) {
  if (nPoints < 1) return {};
  std::vector<int> s(static_cast<std::size_t>(gen[nPoints - 1]) + 1);
  s[0] = size[0];
  for (int i = 1; i < nPoints; ++i) {
    long long span = gen[i] - gen[i - 1];
    long long rise = size[i] - size[i - 1];
    for (int g = gen[i - 1] + 1; g <= gen[i]; ++g)
      s[g] = size[i - 1] + static_cast<int>((g - gen[i - 1]) * rise / span);
  }
  return s;
}

int HistMales(const int* schedule, int lastGen, int g, int nMaleFirst, int nMaleLast) {
  if (g == lastGen) return nMaleLast;
  if (g == 0) return nMaleFirst;
  double r = static_cast<double>(nMaleFirst) / schedule[0];
  return static_cast<int>(schedule[g] * r);
}

int FirstHistGenWithoutParent(const std::vector<int>& schedule, int nMaleFirst, int nMaleLast,
                              bool& noMales) {
  int last = static_cast<int>(schedule.size()) - 1;
  for (int g = 0; g < last; ++g) {
    int m = HistMales(schedule.data(), last, g, nMaleFirst, nMaleLast);
    if (m <= 0 || m >= schedule[g]) {
      noMales = m <= 0;
      return g;
    }
  }
  return -1;
}
