#pragma once
// Slow twin of CopyGamete: every locus looks at every crossover on its own.
#include <vector>

// Locus i comes from the start strand when an even number of crossovers at or above the first
// locus position lie strictly below its position, from the other strand otherwise.
template <class T>
std::vector<T> ReferenceGamete(const std::vector<T>& start, const std::vector<T>& other,
                               const std::vector<double>& pos, const std::vector<double>& xo) {
  std::vector<T> out(pos.size());
  for (std::size_t i = 0; i < pos.size(); ++i) {
    int switches = 0;
    for (double x : xo)
      if (x >= pos[0] && x < pos[i]) ++switches;
    out[i] = switches % 2 == 0 ? start[i] : other[i];
  }
  return out;
}
