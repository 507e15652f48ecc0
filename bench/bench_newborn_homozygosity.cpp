// Marker homozygosity of a newborn: the branch-free count over whole chromosomes against the
// per-marker loop through the marker index list that it replaced (kept in tests/reference), in
// nanoseconds a marker, for both allele-code widths. The genome is that of a genomic breeding
// programme, 10 chromosomes x 5000 markers with 50 QTL each among them; a newborn's haplotypes
// were written by its meiosis just before, so a few animals are counted over and over and stay
// in the caches.
//   bench_newborn_homozygosity
#include <cstdio>
#include <vector>

#include "bench_clock.h"
#include "historical/hist_world.h"
#include "reference/mrk_homozy_ref.h"

namespace {

constexpr int kAnimals = 16;
constexpr int kRounds = 40;  // counts of every animal per timing
constexpr int kChrom = 10;
constexpr int kMarkers = 5000;  // per chromosome
constexpr int kQTLEvery = 101;  // one locus in 101 is a QTL: 50 per chromosome

template <class T>
void Run(const char* width) {
  std::vector<ChromSpec> chroms(kChrom, ChromSpec{100, {}, {}});
  const int nLoci = kMarkers * kQTLEvery / (kQTLEvery - 1);
  for (auto& c : chroms)
    for (int k = 0; k < nLoci; ++k) {
      c.pos.push_back(100.0 * (k + 0.5) / nLoci);
      c.type.push_back(k % kQTLEvery == kQTLEvery / 2);
    }
  HistWorld<T> w(chroms, 1);
  w.SetSchedule({0}, {kAnimals}, kAnimals / 2, kAnimals / 2);
  SimClass<T>& sim = *w.sim;
  // Two alleles; about two pairs in three equal, as in a population under selection.
  unsigned x = 1;
  for (int a = 0; a < kAnimals; ++a) {
    w.bufA[a].Sex = a % 2;
    for (int k = 0; k < sim.NoLoci; ++k) {
      x = x * 1103515245u + 12345u;
      const T code = static_cast<T>(1 + ((x >> 16) & 1));
      w.bufA[a].PatHap[0][k] = code;
      w.bufA[a].MatHap[0][k] = (x >> 20) % 3 == 0 ? static_cast<T>(3 - code) : code;
    }
  }
  long long oldSum = 0, newSum = 0;
  const double before = Best(
      [&] {
        for (int round = 0; round < kRounds; ++round)
          for (int a = 0; a < kAnimals; ++a) oldSum += RefMrkHomozy(sim, w.bufA[a]);
      },
      5);
  const double now = Best(
      [&] {
        for (int round = 0; round < kRounds; ++round)
          for (int a = 0; a < kAnimals; ++a) newSum += sim.MrkHomozy(&w.bufA[a]);
      },
      5);
  const double markers = double(kAnimals) * kRounds * sim.NoMrk;
  printf("  %-6s per-marker loop %6.3f ns, branch-free count %6.3f ns a marker; ratio %6.2f%s\n",
         width, before / markers * 1e9, now / markers * 1e9, before / now,
         oldSum == newSum ? "" : "  COUNTS DIFFER");
}

}  // namespace

int main() {
  printf("Newborn marker homozygosity: %d chromosomes x %d markers (and %d QTL), one thread\n",
         kChrom, kMarkers, kMarkers / (kQTLEvery - 1));
  Run<unsigned char>("8-bit");
  Run<unsigned short>("16-bit");
  return 0;
}
