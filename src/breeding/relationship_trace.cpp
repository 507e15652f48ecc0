// Relationships traced through the ancestors of both sides only. Sparse stretches of the reduced
// pedigree are walked by the bits of the positions reached, dense ones position by position.
#include "breeding/relationship_trace.h"

#include <algorithm>

namespace {

// A word of 64 positions with at least this many ancestors starts the position-by-position walk.
constexpr int kDenseFrom = 32;

int HighestBit(std::uint64_t m) { return 63 - __builtin_clzll(m); }
int LowestBit(std::uint64_t m) { return __builtin_ctzll(m); }
bool IsDense(std::uint64_t m) { return __builtin_popcountll(m) >= kDenseFrom; }

}  // namespace

CRelationshipTrace::CRelationshipTrace(const int (*redPed)[3], const double* redD, int noRedPed)
    : RedPed(redPed),
      RedD(redD),
      NoRedPed(noRedPed),
      X(noRedPed, 0.0),
      Up((noRedPed + 63) / 64, 0),
      Down((noRedPed + 63) / 64, 0) {}

void CRelationshipTrace::Trace(int k, const int* targets, int noTargets) {
  Top = k;
  for (int t = 0; t < noTargets; ++t) Top = std::max(Top, targets[t]);
  WalkAncestorsOf(k);
  const int upDense = DenseEnd;
  const int downDense = MarkAncestorsOf(targets, noTargets);
  WalkDescendants(downDense, Top);
  DenseEnd = std::max(upDense, downDense);
}

// From k down to its oldest ancestor: each position's value goes half to each known parent and
// is then scaled by its Mendelian sampling variance. Positions whose value is 0 are skipped.
void CRelationshipTrace::WalkAncestorsOf(int k) {
  DenseEnd = 0;
  if (k <= 0) return;
  X[k] = 1.0;
  Mark(Up.data(), k);
  // A parent is never its offspring's own position, so the half is read once.
  auto spread = [this](int p) {
    const int s = RedPed[p][0], d = RedPed[p][1];
    const double v = X[p], half = 0.5 * v;
    if (s > 0) X[s] += half;
    if (d > 0) X[d] += half;
    X[p] = v * RedD[p];
  };
  for (int w = k >> 6; w >= 0; --w) {
    std::uint64_t m = Up[w];
    if (IsDense(m)) {
      DenseEnd = (w + 1) * 64;
      for (int p = std::min(DenseEnd, NoRedPed) - 1; p >= 1; --p)
        if (X[p] != 0.0) spread(p);
      return;
    }
    while (m) {
      const int b = HighestBit(m);
      const std::uint64_t bit = std::uint64_t{1} << b;
      m &= ~bit;
      const int p = (w << 6) + b;
      if (X[p] == 0.0) continue;
      spread(p);
      Mark(Up.data(), RedPed[p][0]);
      Mark(Up.data(), RedPed[p][1]);
      m |= Up[w] & (bit - 1);  // parents within this word are still to come
    }
  }
}

// Marks the targets and their ancestors; returns the end of the stretch below which every
// position is to be walked.
int CRelationshipTrace::MarkAncestorsOf(const int* targets, int noTargets) {
  int top = 0;
  for (int t = 0; t < noTargets; ++t) {
    Mark(Down.data(), targets[t]);
    top = std::max(top, targets[t]);
  }
  for (int w = top >> 6; w >= 0; --w) {
    std::uint64_t m = Down[w];
    if (IsDense(m)) return (w + 1) * 64;
    while (m) {
      const int b = HighestBit(m);
      const std::uint64_t bit = std::uint64_t{1} << b;
      m &= ~bit;
      const int p = (w << 6) + b;
      Mark(Down.data(), RedPed[p][0]);
      Mark(Down.data(), RedPed[p][1]);
      m |= Down[w] & (bit - 1);
    }
  }
  return 0;
}

// Parents first: every position below denseEnd, then the marked ones up to top, each adding half
// of its sire's and then half of its dam's value (position 0 holds 0 for unknown parents).
void CRelationshipTrace::WalkDescendants(int denseEnd, int top) {
  auto gather = [this](int l) {
    double v = X[l] + 0.5 * X[RedPed[l][0]];
    v += 0.5 * X[RedPed[l][1]];
    X[l] = v;
  };
  for (int l = 1; l < std::min(denseEnd, NoRedPed); ++l) gather(l);
  for (int w = denseEnd >> 6; w <= top >> 6; ++w)
    for (std::uint64_t m = Down[w]; m; m &= m - 1) gather((w << 6) + LowestBit(m));
}

void CRelationshipTrace::Clear() {
  const int words = std::min(DenseEnd >> 6, static_cast<int>(Up.size()));
  std::fill(X.begin(), X.begin() + std::min(DenseEnd, NoRedPed), 0.0);
  std::fill(Up.begin(), Up.begin() + words, 0);
  std::fill(Down.begin(), Down.begin() + words, 0);
  for (int w = words; w <= Top >> 6; ++w) {
    for (std::uint64_t m = Up[w] | Down[w]; m; m &= m - 1) X[(w << 6) + LowestBit(m)] = 0.0;
    Up[w] = Down[w] = 0;
  }
  DenseEnd = Top = 0;
}
