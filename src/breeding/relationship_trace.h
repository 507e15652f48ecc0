#pragma once
// Additive relationships of one animal of the reduced pedigree of parents with a few others,
// traced through the ancestors of both sides only.
#include <cstdint>
#include <vector>

// One worker's scratch for tracing relationships through the reduced pedigree (positions
// 1 .. noRedPed-1, position 0 the unknown parent; parents always at lower positions).
//
// Trace(k, targets) first walks the ancestors of k downwards in position order, spreading half
// of each value to both parents and then scaling it by the Mendelian sampling variance; then it
// walks the ancestors of the targets upwards, adding half of each parent's value. Every value
// it computes goes through the same operations in the same order as a walk over the whole
// reduced pedigree would, so the results are the same to the last bit; positions that are
// neither ancestors of k nor of a target are left alone. Where the ancestors fill at least
// half of a stretch of 64 positions, everything below is walked position by position, which is
// cheaper than picking out the ancestors one by one.
class CRelationshipTrace {
 public:
  CRelationshipTrace(const int (*redPed)[3], const double* redD, int noRedPed);

  // Relationship of position k with every target position (0 stands for an unknown parent and
  // gives 0); read them with Value. The previous trace must have been cleared.
  void Trace(int k, const int* targets, int noTargets);
  double Value(int pos) const { return X[pos]; }
  // Sets back to zero what the last trace touched.
  void Clear();

 private:
  void WalkAncestorsOf(int k);
  int MarkAncestorsOf(const int* targets, int noTargets);
  void WalkDescendants(int denseEnd, int top);
  // Sets the bit of a known parent's position.
  static void Mark(std::uint64_t* bits, int pos) {
    if (pos > 0) bits[pos >> 6] |= std::uint64_t{1} << (pos & 63);
  }

  const int (*RedPed)[3];
  const double* RedD;
  int NoRedPed;
  std::vector<double> X;
  std::vector<std::uint64_t> Up;    // positions reached walking from k
  std::vector<std::uint64_t> Down;  // ancestors of the targets
  int DenseEnd = 0;                 // positions below it may all have been touched
  int Top = 0;                      // highest position touched
};
