// Random locus positions on the 1e-5 cM grid: drawing, sorting, making them distinct, and the
// genome-wide scatter that lays all chromosomes end to end.
#include <unordered_map>
#include <utility>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "genome/positions.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

double GridPos(double u, double start, double len) {
  const double x = u * len * 1e6;
  const long k = static_cast<long>(x < 0 ? (x - 5) / 10 : (x + 5) / 10);
  return k / 1e5 + start;
}

template <class T>
void SimClass<T>::LPosQSort(int lo, int hi, SLocus<T>** loci) {
  while (lo < hi) {
    const double p = loci[(lo + hi) / 2]->Pos;
    int i = lo, j = hi;
    do {
      while (loci[i]->Pos < p && i < hi) ++i;
      while (p < loci[j]->Pos && j > lo) --j;
      if (i <= j) {
        std::swap(loci[i], loci[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) LPosQSort(lo, j, loci);
    lo = i;
  }
}

namespace {

// Grid points of a range; a kind with more drawn loci than points can never be made distinct.
void CheckRoom(int drawn, double len, const char* kind) {
  if (drawn <= 0) return;
  const double points = len * 1e5 + 1;
  if (drawn > points)
    Abort("Too many %s for their range: %d loci on %.5f cM!\nCheck control file!\n", kind, drawn,
          len);
}

}  // namespace

template <class T>
void SimClass<T>::GenerateUniqueURandPos(SLocus<T>** loci, int n, double mLen, double mStart,
                                         double qLen, double qStart, short mode) {
  const bool drawMrk = mode == 1 || mode == 2;
  const bool drawQTL = mode == 0 || mode == 2;
  auto drawn = [&](const SLocus<T>* l) { return l->Type == 1 ? drawQTL : drawMrk; };
  auto redraw = [&](SLocus<T>* l) {
    const double u = MyRnd.genrand_real2();
    l->Pos = l->Type == 1 ? GridPos(u, qStart, qLen) : GridPos(u, mStart, mLen);
  };

  int nm = 0, nq = 0;
  for (int k = 0; k < n; ++k) {
    if (!drawn(loci[k])) continue;
    (loci[k]->Type == 1 ? nq : nm) += 1;
    redraw(loci[k]);
  }
  CheckRoom(nm, mLen, "markers");
  CheckRoom(nq, qLen, "QTL");

  for (;;) {
    if (n > 0) LPosQSort(0, n - 1, loci);
    if (n < 2) return;
    bool redrawn = false;
    for (int i = 0; i < n;) {
      const double first = loci[i]->Pos;
      int j = i + 1;
      bool fixedInRun = !drawn(loci[i]);
      double fixedPos = first;
      for (; j < n && loci[j]->Pos < first + 1e-10; ++j) {
        if (drawn(loci[j])) {
          redraw(loci[j]);
          redrawn = true;
        } else if (fixedInRun && loci[j]->Pos < fixedPos + 1e-10) {
          // Two loci that keep their positions cannot be separated by drawing.
          Abort("Two fixed loci share the position %.5f!\nCheck control file!\n", fixedPos);
        } else if (!fixedInRun) {
          fixedInRun = true;
          fixedPos = loci[j]->Pos;
        }
      }
      if (j > i + 1 && fixedInRun && drawn(loci[i])) {
        redraw(loci[i]);
        redrawn = true;
      }
      i = j;
    }
    if (!redrawn) return;
  }
}

template <class T>
void SimClass<T>::RandomizePosAcrossGenome(int rep) {
  double genome = 0;
  for (int c = 0; c < NoChr; ++c) genome += Chrom[c].ChrLen;
  const bool mrk = RMposG || (R1MposG && rep == 1);
  const bool qtl = RQposG || (R1QposG && rep == 1);
  const short mode = mrk && qtl ? 2 : (mrk ? 1 : 0);

  // Loci of a kind that is not scattered keep their chromosome and position: they enter the
  // genome-wide sort at their genome-wide place and get their own position back afterwards.
  struct SKept {
    int Chr;
    double Pos;
  };
  std::unordered_map<const SLocus<T>*, SKept> kept;
  double offset = 0;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
      SLocus<T>* l = chr.Loci[k];
      const bool scattered = l->Type == 1 ? qtl : mrk;
      if (scattered) continue;
      kept[l] = SKept{c, l->Pos};
      l->Pos += offset;
    }
    offset += chr.ChrLen;
  }

  SLocus<T>** table = Chrom[0].Loci;
  GenerateUniqueURandPos(table, NoLoci, genome - 1e-5, 1e-5, genome - 1e-5, 1e-5, mode);

  int taken = 0;
  double lower = 0;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    const double upper = lower + chr.ChrLen;
    chr.Loci = table + taken;
    chr.NoMrk = chr.NoQTL = 0;
    // A position exactly on a boundary stays on the earlier chromosome, at its end. The last
    // chromosome takes the rest, so rounding at the genome's end cannot lose a locus.
    while (taken < NoLoci && (table[taken]->Pos <= upper || c == NoChr - 1)) {
      SLocus<T>* l = table[taken];
      l->Pos -= lower;
      auto it = kept.find(l);
      if (it != kept.end() && it->second.Chr == c) l->Pos = it->second.Pos;
      (l->Type == 1 ? chr.NoQTL : chr.NoMrk) += 1;
      ++taken;
    }
    if (mrk) chr.MPosStart = 1e-5;
    if (qtl) chr.QPosStart = 1e-5;
    lower = upper;
  }
  if (taken != NoLoci)
    Abort("Randomize function: code 62354 %d %d!\nPlease report the error to %s\n", taken, NoLoci,
          kMaintainerContact);
}

#define POSITIONS_INSTANTIATE(T)                                                           \
  template void SimClass<T>::LPosQSort(int, int, SLocus<T>**);                             \
  template void SimClass<T>::GenerateUniqueURandPos(SLocus<T>**, int, double, double, double, \
                                                    double, short);
POSITIONS_INSTANTIATE(unsigned char)
POSITIONS_INSTANTIATE(unsigned short)
SIM_INSTANTIATE(void, RandomizePosAcrossGenome, (int))
