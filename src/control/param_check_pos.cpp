// Checks of locus positions made when the control file is read: fixed positions sorted and
// checked per chromosome, and random-position ranges that must hold their loci on the
// 1e-5 cM grid (a range with fewer grid points than loci could never give distinct positions).
// Together they also bound the genome-wide draws: every chromosome then holds at most as many
// loci as it has grid points, and the genome has their sum.
#include <algorithm>
#include <cstring>

#include "control/lex.h"
#include "control/param_util.h"
#include "foundation/err_msg.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

bool Drawn(const char* mode) {
  return std::strcmp(mode, "rnd") == 0 || std::strcmp(mode, "rnd1") == 0;
}

}  // namespace

template <class T>
void SimClass<T>::SortLPos_CheckLPos(int chr) {
  SChrom<T>& c = Chrom[chr];
  const int m = c.NoMrk;
  const int q = c.NoQTL;
  if (m + q < 2) return;
  const bool mFixed = !Drawn(c.MPosMode);
  const bool qFixed = !Drawn(c.QPosMode);
  int lo = 0;
  int n = 0;
  if (mFixed && qFixed) {
    n = m + q;
  } else if (mFixed) {
    n = m;
  } else if (qFixed) {
    lo = m;
    n = q;
  }
  if (n == 0) return;

  SLocus<T>** loci = c.Loci + lo;
  LPosQSort(0, n - 1, loci);

  auto fail = [&](short code, double pos) {
    Abort("%s (Chromosome: %d, Position: %10.5f)\nCheck control file!\n", ErrMsg->GetErrText(code),
          chr + 1, pos);
  };
  if (loci[0]->Pos < 1e-10) fail(62, loci[0]->Pos);
  const SLocus<T>* last = loci[n - 1];
  if (last->Pos > (last->Type == 0 ? c.MPosEnd : c.QPosEnd)) fail(38, last->Pos);
  for (int i = 1; i < n; ++i)
    if (loci[i]->Pos - 1e-10 < loci[i - 1]->Pos) fail(6, loci[i - 1]->Pos);
}

template <class T>
void SimClass<T>::CheckRandomPosRange(CLex* lex, int chr, SCom* mTok, SCom* qTok) {
  const SChrom<T>& c = Chrom[chr];
  const bool drawn[2] = {Drawn(c.MPosMode) && c.NoMrk > 0, Drawn(c.QPosMode) && c.NoQTL > 0};
  const double start[2] = {c.MPosStart, c.QPosStart};
  const double end[2] = {c.MPosEnd, c.QPosEnd};
  const int count[2] = {c.NoMrk, c.NoQTL};
  SCom* tok[2] = {mTok, qTok};

  for (int kind = 0; kind < 2; ++kind) {
    if (!drawn[kind]) continue;
    if (start[kind] > end[kind])
      lex->PrintError(tok[kind], true, true, 38, ": the range starts after its end\n");
    // Fixed loci of the other kind inside the range hold grid points of their own.
    int need = count[kind];
    const int other = 1 - kind;
    if (!drawn[other])
      for (int i = 0; i < c.NoMrk + c.NoQTL; ++i) {
        const SLocus<T>& l = c.LocusBlock[i];
        if (l.Type == other && l.Pos >= start[kind] - 1e-10 && l.Pos <= end[kind] + 1e-10) ++need;
      }
    const double points = param::GridPoints(start[kind], end[kind]);
    if (need > points)
      lex->PrintError(tok[kind], true, true, 38,
                      ": %d loci cannot take distinct positions on the %.0f points of the range\n",
                      need, points);
  }
  if (drawn[0] && drawn[1]) {
    const bool overlap = start[1] <= end[0] && start[0] <= end[1];
    const double points =
        overlap ? param::GridPoints(std::min(start[0], start[1]), std::max(end[0], end[1]))
                : param::GridPoints(start[0], end[0]) + param::GridPoints(start[1], end[1]);
    if (c.NoMrk + c.NoQTL > points)
      lex->PrintError(tok[0], true, true, 38,
                      ": %d loci cannot take distinct positions on the %.0f points of the range\n",
                      c.NoMrk + c.NoQTL, points);
  }
}

SIM_INSTANTIATE(void, SortLPos_CheckLPos, (int))
SIM_INSTANTIATE(void, CheckRandomPosRange, (CLex*, int, SCom*, SCom*))
