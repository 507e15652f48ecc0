// Parents shown as unknown in the animal data file.
#include "output/data_file_missing.h"

#include <cstddef>

#include "foundation/my_rnd.h"

int HiddenParentCount(double rate, int n) {
  if (!(rate > 0.0) || n <= 0) return 0;
  const double x = rate * n;
  if (x >= n) return n;
  int s = static_cast<int>(x);
  if (x - s >= 0.5) ++s;
  return s < n ? s : n;
}

namespace {

// Flags the first s of the n records from c on, then swaps each of them with a uniform position.
void FlagAndShuffle(std::vector<unsigned char>& flag, int c, int n, int s, CMyRnd& rnd) {
  for (int j = 0; j < s; ++j) flag[c + j] = 1;
  for (int j = 0; j < s; ++j) {
    int k = static_cast<int>(rnd.genrand_real2() * n);
    if (k >= n) k = n - 1;
    const unsigned char t = flag[c + j];
    flag[c + j] = flag[c + k];
    flag[c + k] = t;
  }
}

}  // namespace

void DrawHiddenParents(const std::vector<int>& genSize, const double* sireRate,
                       const double* damRate, CMyRnd& rnd, std::vector<unsigned char>& sireFlag,
                       std::vector<unsigned char>& damFlag) {
  int total = 0;
  for (int n : genSize) total += n;
  sireFlag.assign(total, 0);
  damFlag.assign(total, 0);
  if (genSize.empty()) return;
  int c = genSize[0];
  for (size_t g = 1; g < genSize.size(); ++g) {
    const int n = genSize[g];
    FlagAndShuffle(sireFlag, c, n, HiddenParentCount(sireRate[g], n), rnd);
    FlagAndShuffle(damFlag, c, n, HiddenParentCount(damRate[g], n), rnd);
    c += n;
  }
}
