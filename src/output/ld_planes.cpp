// Bit planes of the LD statistics: built once per generation from the haplotypes, then every
// marker pair is counted from them with AND and popcount, (classes - 1) x (classes - 1) planes a
// pair, the rest of its table by difference from the class totals.
#include "output/ld_planes.h"

#include <algorithm>

namespace {

inline int AndCountWords(const uint64_t* a, const uint64_t* b, int n) {
  int c = 0;
  for (int k = 0; k < n; ++k) c += __builtin_popcountll(a[k] & b[k]);
  return c;
}

// The same count with the processor's popcount instruction, where it has one.
__attribute__((target("popcnt"))) int AndCountPopcnt(const uint64_t* a, const uint64_t* b,
                                                     int n) {
  return AndCountWords(a, b, n);
}

int AndCountPortable(const uint64_t* a, const uint64_t* b, int n) {
  return AndCountWords(a, b, n);
}

}  // namespace

void CLDPlanes::Setup(const std::vector<std::vector<double>>& freq,
                      const std::vector<int>& noAllele, int maxCode, int haplotypes) {
  __builtin_cpu_init();
  andCount_ = __builtin_cpu_supports("popcnt") ? AndCountPopcnt : AndCountPortable;
  const int S = static_cast<int>(freq.size());
  codes_ = maxCode + 1;
  haplotypes_ = haplotypes;
  words_ = (haplotypes + 63) / 64;
  markers_.assign(S, SMarker());
  classIdx_.clear();
  // Planes first, then slots: the spare slot index is the number of planes.
  for (int i = 0; i < S; ++i) {
    const int n = noAllele[i];
    const double* f = freq[i].data();
    SMarker& m = markers_[i];
    m.FirstPlane = static_cast<int>(classIdx_.size());
    std::vector<int> classes;
    for (int a = 1; a <= n; ++a)
      if (f[a - 1] > 0) classes.push_back(a - 1);
    if (f[n] > 0 || classes.empty()) classes.push_back(n);
    m.LastClass = classes.back();
    m.Planes = static_cast<int>(classes.size()) - 1;
    classIdx_.insert(classIdx_.end(), classes.begin(), classes.end() - 1);
  }
  const int spare = static_cast<int>(classIdx_.size());
  slotOf_.assign(static_cast<size_t>(S) * codes_, spare);
  for (int i = 0; i < S; ++i) {
    const SMarker& m = markers_[i];
    for (int p = 0; p < m.Planes; ++p) {
      const int code = classIdx_[m.FirstPlane + p] + 1;
      if (code < codes_) slotOf_[static_cast<size_t>(i) * codes_ + code] = m.FirstPlane + p;
    }
  }
  bits_.assign(static_cast<size_t>(spare) * words_, 0);
  count_.assign(spare, 0);
}

template <class T>
void CLDPlanes::Fill(const T* const* haps, const int* pos, int wordFirst, int wordLast) {
  const int S = static_cast<int>(markers_.size());
  const int planes = static_cast<int>(classIdx_.size());
  const unsigned codes = static_cast<unsigned>(codes_);
  std::vector<uint64_t> acc(planes + 1);
  for (int w = wordFirst; w < wordLast; ++w) {
    std::fill(acc.begin(), acc.end(), 0);
    const int hEnd = std::min(haplotypes_, 64 * (w + 1));
    for (int h = 64 * w; h < hEnd; ++h) {
      const T* hap = haps[h];
      const uint64_t bit = uint64_t{1} << (h & 63);
      const int* slot = slotOf_.data();
      for (int i = 0; i < S; ++i, slot += codes) {
        const unsigned code = hap[pos[i]];
        acc[code < codes ? slot[code] : planes] |= bit;
      }
    }
    for (int p = 0; p < planes; ++p) bits_[static_cast<size_t>(p) * words_ + w] = acc[p];
  }
}

void CLDPlanes::CountClasses() {
  for (size_t p = 0; p < count_.size(); ++p) {
    const uint64_t* plane = &bits_[p * words_];
    count_[p] = andCount_(plane, plane, words_);
  }
}

void CLDPlanes::Cells(int i, int j, int* cell, int stride) const {
  const SMarker& x = markers_[i];
  const SMarker& y = markers_[j];
  int inPlanes = 0;  // haplotypes whose classes both have planes
  int sumX = 0, sumY = 0;
  for (int a = 0; a < x.Planes; ++a) {
    const int pa = x.FirstPlane + a;
    int* row = cell + classIdx_[pa] * stride;
    int used = 0;
    for (int b = 0; b < y.Planes; ++b) {
      const int pb = y.FirstPlane + b;
      const int c = andCount_(&bits_[static_cast<size_t>(pa) * words_],
                              &bits_[static_cast<size_t>(pb) * words_], words_);
      row[classIdx_[pb]] = c;
      used += c;
    }
    row[y.LastClass] = count_[pa] - used;
    inPlanes += used;
    sumX += count_[pa];
  }
  int* lastRow = cell + x.LastClass * stride;
  for (int b = 0; b < y.Planes; ++b) {
    const int pb = y.FirstPlane + b;
    const int col = classIdx_[pb];
    int used = 0;
    for (int a = 0; a < x.Planes; ++a) used += cell[classIdx_[x.FirstPlane + a] * stride + col];
    lastRow[col] = count_[pb] - used;
    sumY += count_[pb];
  }
  lastRow[y.LastClass] = haplotypes_ - sumX - sumY + inPlanes;
}

template void CLDPlanes::Fill(const unsigned char* const*, const int*, int, int);
template void CLDPlanes::Fill(const unsigned short* const*, const int*, int, int);
