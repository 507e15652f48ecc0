#pragma once
// Additive relationships of a few animals of the reduced pedigree of parents with a few others,
// traced through the ancestors of both sides only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// One worker's scratch for tracing relationships through the reduced pedigree (positions
// 1 .. noRedPed-1, position 0 the unknown parent; parents always at lower positions).
//
// Trace(ks, targets) traces Lanes animals side by side, lane j from position ks[j] (0 leaves the
// lane empty), against one list of targets. It first walks the ancestors of the ks downwards in
// position order, spreading half of each value to both parents and then scaling it by the
// Mendelian sampling variance; then it walks the ancestors of the targets upwards, adding half
// of each parent's value. Each lane's values go through the same operations in the same order as
// a walk over the whole reduced pedigree from its own animal would, so the results are the same
// to the last bit whatever the lane count and whatever the other lanes trace: a lane holds 0 at
// a position it does not reach, and spreading or adding 0 changes nothing.
//
// Positions that are neither ancestors of a k nor of a target are left alone while the
// ancestors are sparse: the walks pick them out by bits. Once a block of 4096 positions is at
// least half ancestors, everything below it is walked position by position, which is cheaper.
// The values of one position lie side by side, one cache line at 8 lanes, so a walk moves all
// lanes at once. Rows are never cleared: a row counts only while the walk up has marked its
// position in this trace (it is live), and reads 0 otherwise; the walk down writes every row
// it later reads.
template <int Lanes>
class CRelationshipTraces {
 public:
  static constexpr int kLanes = Lanes;
  // Scratch for reduced pedigrees of up to `capacity` positions (at least noRedPed).
  CRelationshipTraces(const int (*redPed)[3], const double* redD, int noRedPed, int capacity = 0);
  // Points a cleared scratch at another reduced pedigree of at most Capacity() positions.
  void Rebind(const int (*redPed)[3], const double* redD, int noRedPed);
  int Capacity() const { return Cap; }

  // Relationship of each ks[j] with every target position (0 stands for an unknown parent and
  // gives 0); read them with Value. The previous trace must have been cleared.
  void Trace(const int* ks, const int* targets, int noTargets);
  double Value(int lane, int pos) const { return Base[Index(pos) + lane]; }
  // Ends a trace: its rows are no longer live.
  void Clear();

  // Bytes of scratch for a reduced pedigree of noRedPed positions.
  static std::size_t Bytes(int noRedPed) { return Index(noRedPed) * sizeof(double); }

 private:
  static std::size_t Index(int pos) { return static_cast<std::size_t>(pos) * Lanes; }
  double* Row(int pos) { return Base + Index(pos); }
  bool IsLive(int pos) const;
  void LoadRow(int pos, void* out) const;
  void AddToParent(int parent, const void* half);
  bool Spread(int p);
  void SpreadAlways(int p);
  void Gather(int l);
  void Prefetch(int p) const;
  void WalkAncestorsOf(const int* ks);
  int MarkAncestorsOf(const int* targets, int noTargets);
  void WalkDescendants(int denseEnd, int top);
  // Sets the bit of a known parent's position.
  static void Mark(std::uint64_t* bits, int pos) {
    if (pos > 0) bits[pos >> 6] |= std::uint64_t{1} << (pos & 63);
  }

  const int (*RedPed)[3];
  const double* RedD;
  int NoRedPed;
  int Cap;
  // Lanes values per position, and room to align them. Zeroed here, in order: pages that
  // workers first touch at random, all at once, cost far more to fault in.
  std::vector<double> X;
  double* Base;                     // the values of position 0, on a cache-line boundary
  std::vector<std::uint64_t> Up;    // positions reached walking from the ks: their rows are live
  std::vector<std::uint64_t> Down;  // ancestors of the targets
  int Top = 0;                      // highest position marked
};

// One animal at a time.
using CRelationshipTrace = CRelationshipTraces<1>;
// Side by side: one cache line of doubles per position.
using CRelationshipTrace8 = CRelationshipTraces<8>;

// Scratch a worker may take for tracing side by side (a reduced pedigree of about a million
// positions at 8 lanes); above it, workers trace one animal at a time.
constexpr std::size_t kMaxSideBySideBytes = std::size_t{64} << 20;

// Side-by-side scratch for a reduced pedigree of noRedPed positions, taken from the scratch that
// earlier pools of workers gave back where one is large enough, else newly made; null when the
// memory cannot be had. Making the scratch anew for every generation, faulting in and zeroing
// tens of megabytes, cost more than a tenth of the tracing; rows left by earlier traces do no
// harm, as a row counts only while live.
std::unique_ptr<CRelationshipTrace8> TakeSideBySideTrace(const int (*redPed)[3],
                                                         const double* redD, int noRedPed);
// Keeps a cleared scratch for the next pool, as long as the scratch kept stays within a few
// times kMaxSideBySideBytes.
void GiveBackSideBySideTrace(std::unique_ptr<CRelationshipTrace8> trace);

// Calls body with a worker's scratch for the reduced pedigree: 8 lanes while the scratch stays
// within kMaxSideBySideBytes and memory can be had for it, else 1. The values do not depend on
// the choice, so a machine short of memory only traces more slowly. body must clear every
// trace it makes.
template <class Body>
void WithRelationshipTrace(const int (*redPed)[3], const double* redD, int noRedPed, Body body) {
  if (CRelationshipTrace8::Bytes(noRedPed) <= kMaxSideBySideBytes) {
    if (std::unique_ptr<CRelationshipTrace8> wide = TakeSideBySideTrace(redPed, redD, noRedPed)) {
      body(*wide);
      GiveBackSideBySideTrace(std::move(wide));
      return;
    }
  }
  CRelationshipTrace trace(redPed, redD, noRedPed);
  body(trace);
}
