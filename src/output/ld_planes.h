#pragma once
// The sampled markers of the LD statistics in marker-major form: for each marker one bit plane
// per allele class (bit h set when haplotype h carries an allele of that class), so that the
// haplotype count of a pair of classes is the popcount of two planes ANDed. The last class of a
// marker has no plane of its own: its counts follow from the class totals.
#include <cstdint>
#include <vector>

class CLDPlanes {
 public:
  // Sets up the classes of every marker from its frequency table freq[i][0..n] (n = noAllele[i]:
  // an allele a with freq[a-1] > 0 is a class, the others pool into class n when freq[n] > 0)
  // and makes room for `haplotypes` bits per plane. Codes above maxCode fall into no class.
  void Setup(const std::vector<std::vector<double>>& freq, const std::vector<int>& noAllele,
             int maxCode, int haplotypes);
  // Sets the bits of haplotypes 64 * wordFirst .. 64 * wordLast - 1 (those that exist) from
  // haps[h][pos[i]], the code of marker i on haplotype h. Workers fill disjoint word ranges.
  template <class T>
  void Fill(const T* const* haps, const int* pos, int wordFirst, int wordLast);
  // Counts the haplotypes of every class; after all words are filled.
  void CountClasses();
  // The haplotype counts of markers i and j into cell[a * stride + b] for every class a of
  // marker i and b of marker j (a, b: allele index a-1, or n for the pool); other cells are
  // left as they are.
  void Cells(int i, int j, int* cell, int stride) const;

  int Words() const { return words_; }

 private:
  struct SMarker {
    int Planes;           // classes less one: the planes stored
    int FirstPlane;       // index of its first plane
    int LastClass;        // cell index of the class without a plane
  };
  std::vector<SMarker> markers_;
  std::vector<int> classIdx_;    // per plane, the cell index of its class
  std::vector<int> slotOf_;      // per marker and code 0 .. maxCode: plane, or the spare slot
  std::vector<uint64_t> bits_;   // plane p holds words p * words_ .. (p + 1) * words_ - 1
  std::vector<int> count_;       // per plane, haplotypes of its class
  int (*andCount_)(const uint64_t*, const uint64_t*, int) = nullptr;  // popcount of a AND b
  int codes_ = 0;                // maxCode + 1
  int haplotypes_ = 0;
  int words_ = 0;
};
