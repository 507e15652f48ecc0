// Crossover positions of one parent on one chromosome.
#include <climits>
#include <cmath>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/sort.h"
#include "sim/sim_class.h"

namespace {

// One position on the 1e-6 cM grid between 1e-4 and len - 1e-4.
double DrawCrossover(CMyRnd* rnd, double innerLen) {
  const double u = rnd->genrand_real2();
  const long k = static_cast<long>((u * innerLen * 1e7 + 5) / 10);
  return k / 1e6 + 1e-4;
}

}  // namespace

template <class T>
void SimClass<T>::SampleCrossoPos(int chr, short& n, std::vector<double>& pos, double mapScale,
                                  CMyRnd* rnd) {
  n = 0;
  if (!(MeanCrossover > 0)) return;
  const double len = Chrom[chr].ChrLen;
  const double mean = len * mapScale / 100 * MeanCrossover;
  const int drawn = rnd->PoissRnd(mean);
  if (drawn <= 0) return;
  // The count is kept in 16 bits; the largest means the control file allows stay far below.
  if (drawn > SHRT_MAX)
    Abort("Too many crossovers! %d %d %g %g %g\nPlease report the error to %s\n", drawn, SHRT_MAX,
          len, mapScale, MeanCrossover, kMaintainerContact);
  int cnt = drawn;
  const double inner = len - 2e-4;
  // A chromosome cannot hold more distinct crossovers than its grid has points; without this
  // bound a very short chromosome could redraw for ever.
  const double points = std::floor(std::fabs(inner) * 1e6 + 0.5);
  if (cnt > points) cnt = points < 1 ? 1 : static_cast<int>(points);
  if (pos.size() < static_cast<std::size_t>(cnt)) pos.resize(cnt);

  for (int k = 0; k < cnt; ++k) pos[k] = DrawCrossover(rnd, inner);

  // Equal positions: keep the first of a run and redraw the others, until all differ.
  for (;;) {
    DQSort(0, cnt - 1, pos.data());
    bool redrawn = false;
    for (int i = 0; i < cnt;) {
      int j = i + 1;
      for (; j < cnt && pos[j] == pos[i]; ++j) {
        pos[j] = DrawCrossover(rnd, inner);
        redrawn = true;
      }
      i = j;
    }
    if (!redrawn) break;
  }

  // Interference: a close pair loses one of its two crossovers, always (complete) or with
  // probability (1 - d/I)^2; the same place is examined again after a removal.
  if (Interference > 0 && cnt >= 2) {
    int k = 0;
    while (k < cnt - 1) {
      const double d = pos[k + 1] - pos[k];
      bool remove = false;
      if (d <= Interference) {
        if (CompleteInterference) {
          remove = true;
        } else {
          const double keep = 1 - d / Interference;
          remove = rnd->genrand_real2() < keep * keep;
        }
      }
      if (!remove) {
        ++k;
        continue;
      }
      const int gone = rnd->genrand_real2() < 0.5 ? k : k + 1;
      for (int m = gone; m < cnt - 1; ++m) pos[m] = pos[m + 1];
      --cnt;
    }
  }
  n = static_cast<short>(cnt);
}

template void SimClass<unsigned char>::SampleCrossoPos(int, short&, std::vector<double>&, double,
                                                       CMyRnd*);
template void SimClass<unsigned short>::SampleCrossoPos(int, short&, std::vector<double>&, double,
                                                        CMyRnd*);
