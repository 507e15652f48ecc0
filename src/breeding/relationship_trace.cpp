// Relationships traced through the ancestors of both sides only. Sparse stretches of the reduced
// pedigree are walked by the bits of the positions reached, dense ones position by position.
#include "breeding/relationship_trace.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Words of 64 positions over which the share of ancestors is judged.
constexpr int kBlockWords = 64;
// Positions between the one walked and the one whose parents' rows are fetched.
constexpr int kAhead = 16;

// Doubles in a cache line; rows of 8 lanes start on one, so that a row is one line.
constexpr int kLineDoubles = 8;
double* AlignToLine(double* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  return p + ((-a) & (kLineDoubles * sizeof(double) - 1)) / sizeof(double);
}

int HighestBit(std::uint64_t m) { return 63 - __builtin_clzll(m); }
int LowestBit(std::uint64_t m) { return __builtin_ctzll(m); }

// Watches a walk from high to low positions, word by word: once a block of kBlockWords words is
// at least half ancestors, the rest is walked position by position. A block, not a word, is
// judged so that a dense run of a few words (the sires of a generation, say) does not send the
// walk through long sparse stretches below it.
class CDensityWatch {
 public:
  // Takes the final bits of the word just walked; true when it closes a block at least half full.
  bool Dense(std::uint64_t bits) {
    Bits += __builtin_popcountll(bits);
    if (++Words < kBlockWords) return false;
    const bool dense = 2 * Bits >= kBlockWords * 64;
    Words = Bits = 0;
    return dense;
  }

 private:
  int Words = 0, Bits = 0;
};

}  // namespace

template <int Lanes>
CRelationshipTraces<Lanes>::CRelationshipTraces(const int (*redPed)[3], const double* redD,
                                                int noRedPed, int capacity)
    : RedPed(redPed),
      RedD(redD),
      NoRedPed(noRedPed),
      Cap(std::max(noRedPed, capacity)),
      X(Index(Cap) + kLineDoubles, 0.0),
      Base(AlignToLine(X.data())),
      Up((Cap + 63) / 64, 0),
      Down((Cap + 63) / 64, 0) {}

template <int Lanes>
void CRelationshipTraces<Lanes>::Rebind(const int (*redPed)[3], const double* redD,
                                        int noRedPed) {
  RedPed = redPed;
  RedD = redD;
  NoRedPed = noRedPed;
}

template <int Lanes>
void CRelationshipTraces<Lanes>::Trace(const int* ks, const int* targets, int noTargets) {
  Top = 0;
  for (int j = 0; j < Lanes; ++j) Top = std::max(Top, ks[j]);
  for (int t = 0; t < noTargets; ++t) Top = std::max(Top, targets[t]);
  WalkAncestorsOf(ks);
  WalkDescendants(MarkAncestorsOf(targets, noTargets), Top);
}

// The values of one position are moved as one vector: the compiler adds all lanes with a few
// instructions whatever the machine, and every lane gets exactly the scalar operations. Rows
// are copied in and out with memcpy, which makes no demand on their alignment. A row that is
// not live is read through a mask of zero bits, which gives +0 in every lane whatever the row
// held, without a branch.
#define LANE_VECTOR(Lanes) double __attribute__((vector_size(sizeof(double) * (Lanes))))
#define LANE_BITS(Lanes) long long __attribute__((vector_size(sizeof(double) * (Lanes))))

template <int Lanes>
inline bool CRelationshipTraces<Lanes>::IsLive(int pos) const {
  return Up[pos >> 6] >> (pos & 63) & 1;
}

// The row of pos, or 0 in every lane when it is not live.
template <int Lanes>
inline void CRelationshipTraces<Lanes>::LoadRow(int pos, void* out) const {
  typedef LANE_BITS(Lanes) B;
  B b;
  std::memcpy(&b, Base + Index(pos), sizeof b);
  b &= -static_cast<long long>(IsLive(pos));
  std::memcpy(out, &b, sizeof b);
}

// Adds half to a parent's row (a row not yet live counts as 0) and makes it live.
template <int Lanes>
inline void CRelationshipTraces<Lanes>::AddToParent(int parent, const void* half) {
  typedef LANE_VECTOR(Lanes) V;
  V a, h;
  LoadRow(parent, &a);
  std::memcpy(&h, half, sizeof h);
  a += h;
  std::memcpy(Row(parent), &a, sizeof a);
  Mark(Up.data(), parent);
}

// Half of each lane's value at p to each known parent, then the value scaled by p's Mendelian
// sampling variance. A parent is never its offspring's own position, so the values are read
// once. Returns false, touching nothing, when every lane holds 0 at p (p is live).
template <int Lanes>
inline bool CRelationshipTraces<Lanes>::Spread(int p) {
  typedef LANE_VECTOR(Lanes) V;
  V v;
  std::memcpy(&v, Row(p), sizeof v);
  double lanes[Lanes];
  std::memcpy(lanes, &v, sizeof v);
  bool any = false;
  for (int j = 0; j < Lanes; ++j) any |= lanes[j] != 0.0;
  if (!any) return false;
  const V half = 0.5 * v;
  const int s = RedPed[p][0], d = RedPed[p][1];
  if (s > 0) AddToParent(s, &half);
  if (d > 0) AddToParent(d, &half);
  v *= RedD[p];
  std::memcpy(Row(p), &v, sizeof v);
  return true;
}

// Fetches the parents' rows of position p ahead of the walk reaching it.
template <int Lanes>
inline void CRelationshipTraces<Lanes>::Prefetch(int p) const {
  __builtin_prefetch(Base + Index(RedPed[p][0]), 1);
  __builtin_prefetch(Base + Index(RedPed[p][1]), 1);
}

// Spread without looking at the values: a lane holding 0 adds 0 to its parents and keeps 0, and
// an unknown parent's half goes to position 0, which the caller clears. No branch depends on
// the values, which in a dense stretch are 0 and not 0 in no foreseeable order. p becomes live.
template <int Lanes>
inline void CRelationshipTraces<Lanes>::SpreadAlways(int p) {
  typedef LANE_VECTOR(Lanes) V;
  V v;
  LoadRow(p, &v);
  const V half = 0.5 * v;
  AddToParent(RedPed[p][0], &half);
  AddToParent(RedPed[p][1], &half);
  v *= RedD[p];
  std::memcpy(Row(p), &v, sizeof v);
  Mark(Up.data(), p);
}

// Half of the sire's and then half of the dam's values added to l's (position 0 holds 0). The
// parents were gathered before l; l's own row counts only where the walk up made it live.
template <int Lanes>
inline void CRelationshipTraces<Lanes>::Gather(int l) {
  typedef LANE_VECTOR(Lanes) V;
  V v, a;
  LoadRow(l, &v);
  std::memcpy(&a, Row(RedPed[l][0]), sizeof a);
  v += 0.5 * a;
  std::memcpy(&a, Row(RedPed[l][1]), sizeof a);
  v += 0.5 * a;
  std::memcpy(Row(l), &v, sizeof v);
}

// From the ks down to their oldest ancestors; positions where every lane holds 0 are skipped.
template <int Lanes>
void CRelationshipTraces<Lanes>::WalkAncestorsOf(const int* ks) {
  int top = 0;
  for (int j = 0; j < Lanes; ++j)
    if (ks[j] > 0) {
      if (!IsLive(ks[j])) std::fill_n(Row(ks[j]), Lanes, 0.0);
      Row(ks[j])[j] = 1.0;
      Mark(Up.data(), ks[j]);
      top = std::max(top, ks[j]);
    }
  if (top == 0) return;
  CDensityWatch watch;
  for (int w = top >> 6; w >= 0; --w) {
    std::uint64_t m = Up[w];
    while (m) {
      const int b = HighestBit(m);
      const std::uint64_t bit = std::uint64_t{1} << b;
      m &= ~bit;
      const int p = (w << 6) + b;
      if (Spread(p)) m |= Up[w] & (bit - 1);  // parents within this word are still to come
    }
    if (w > 0 && watch.Dense(Up[w])) {
      for (int p = w * 64 - 1; p >= 1; --p) {
        if (p > kAhead) Prefetch(p - kAhead);
        SpreadAlways(p);
      }
      // Unknown parents took their halves at position 0, which must read 0 again.
      std::fill_n(Row(0), Lanes, 0.0);
      return;
    }
  }
}

// Marks the targets and their ancestors; returns the end of the stretch below which every
// position is to be walked.
template <int Lanes>
int CRelationshipTraces<Lanes>::MarkAncestorsOf(const int* targets, int noTargets) {
  int top = 0;
  for (int t = 0; t < noTargets; ++t) {
    Mark(Down.data(), targets[t]);
    top = std::max(top, targets[t]);
  }
  CDensityWatch watch;
  for (int w = top >> 6; w >= 0; --w) {
    std::uint64_t m = Down[w];
    while (m) {
      const int b = HighestBit(m);
      const std::uint64_t bit = std::uint64_t{1} << b;
      m &= ~bit;
      const int p = (w << 6) + b;
      Mark(Down.data(), RedPed[p][0]);
      Mark(Down.data(), RedPed[p][1]);
      m |= Down[w] & (bit - 1);
    }
    if (w > 0 && watch.Dense(Down[w])) return w * 64;
  }
  return 0;
}

// Parents first: every position below denseEnd, then the marked ones up to top.
template <int Lanes>
void CRelationshipTraces<Lanes>::WalkDescendants(int denseEnd, int top) {
  const int end = std::min(denseEnd, NoRedPed);
  for (int l = 1; l < end; ++l) {
    if (l + kAhead < end) Prefetch(l + kAhead);
    Gather(l);
  }
  for (int w = denseEnd >> 6; w <= top >> 6; ++w)
    for (std::uint64_t m = Down[w]; m; m &= m - 1) Gather((w << 6) + LowestBit(m));
}

// Rows are left as they are: a row is live only while its position is marked, and every walk
// reads a row only when it is live or after writing it.
template <int Lanes>
void CRelationshipTraces<Lanes>::Clear() {
  const std::size_t words = std::min(static_cast<std::size_t>(Top >> 6) + 1, Up.size());
  std::fill_n(Up.begin(), words, 0);
  std::fill_n(Down.begin(), words, 0);
  Top = 0;
}

namespace {

// Scratch given back by earlier pools, and the lock over it.
boost::mutex KeptMutex;
std::vector<std::unique_ptr<CRelationshipTrace8>> Kept;

}  // namespace

std::unique_ptr<CRelationshipTrace8> TakeSideBySideTrace(const int (*redPed)[3],
                                                         const double* redD, int noRedPed) {
  {
    boost::lock_guard<boost::mutex> guard(KeptMutex);
    // The smallest that fits; the ones too small for this pedigree are let go, as a pedigree
    // only grows.
    auto best = Kept.end();
    for (auto it = Kept.begin(); it != Kept.end(); ++it)
      if ((*it)->Capacity() >= noRedPed &&
          (best == Kept.end() || (*it)->Capacity() < (*best)->Capacity()))
        best = it;
    if (best != Kept.end()) {
      std::unique_ptr<CRelationshipTrace8> trace = std::move(*best);
      Kept.erase(best);
      trace->Rebind(redPed, redD, noRedPed);
      return trace;
    }
    Kept.clear();
  }
  // Room for the pedigree to grow by a quarter, within the limit of one scratch.
  const long most = static_cast<long>(kMaxSideBySideBytes / CRelationshipTrace8::Bytes(1));
  const int capacity = static_cast<int>(std::min<long>(most, noRedPed + noRedPed / 4L));
  for (int cap : {capacity, noRedPed}) {
    try {
      return std::make_unique<CRelationshipTrace8>(redPed, redD, noRedPed, cap);
    } catch (const std::bad_alloc&) {
    }
  }
  return nullptr;
}

void GiveBackSideBySideTrace(std::unique_ptr<CRelationshipTrace8> trace) {
  boost::lock_guard<boost::mutex> guard(KeptMutex);
  std::size_t kept = CRelationshipTrace8::Bytes(trace->Capacity());
  for (const auto& t : Kept) kept += CRelationshipTrace8::Bytes(t->Capacity());
  if (kept <= 4 * kMaxSideBySideBytes) Kept.push_back(std::move(trace));
}

template class CRelationshipTraces<1>;
template class CRelationshipTraces<8>;
