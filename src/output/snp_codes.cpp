// SNP codes from a 16-entry table over 4 x min(paternal, 3) + min(maternal, 3): values above 2
// (and 0) all read missing, so clamping at 3 keeps every code while the index fits four bits.
#include "output/snp_codes.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#define ORVAK_SNP_SSSE3 1
#include <tmmintrin.h>
#endif

namespace {

constexpr char kCodes[16] = {
    '5', '5', '5', '5',  // paternal 0
    '5', '0', '3', '5',  // paternal 1
    '5', '4', '2', '5',  // paternal 2
    '5', '5', '5', '5',  // paternal 3 and above
};

template <class T>
inline unsigned Clamp3(T v) {
  return std::min<unsigned>(v, 3u);
}

#ifdef ORVAK_SNP_SSSE3
// Sixteen values as sixteen bytes. 16-bit values are packed with unsigned saturation, which maps
// 256 and above to 255 and 32768 and above to 0: both read missing, as the value itself would.
inline __m128i Load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Load16(const unsigned short* p) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  return _mm_packus_epi16(lo, hi);
}

template <class T>
__attribute__((target("ssse3"))) void PutSnpCodesSsse3(const T* pat, const T* mat, int n,
                                                        char* out) {
  const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCodes));
  const __m128i three = _mm_set1_epi8(3);
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i p = _mm_min_epu8(Load16(pat + k), three);
    const __m128i m = _mm_min_epu8(Load16(mat + k), three);
    // Bytes of at most 3 shifted by two stay within their byte.
    const __m128i idx = _mm_or_si128(_mm_slli_epi16(p, 2), m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_shuffle_epi8(table, idx));
  }
  PutSnpCodesScalar(pat + k, mat + k, n - k, out + k);
}

bool HasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
#endif

}  // namespace

template <class T>
void PutSnpCodesScalar(const T* pat, const T* mat, int n, char* out) {
  for (int k = 0; k < n; ++k) out[k] = kCodes[4 * Clamp3(pat[k]) + Clamp3(mat[k])];
}

template <class T>
void PutSnpCodes(const T* pat, const T* mat, int n, char* out) {
#ifdef ORVAK_SNP_SSSE3
  static const bool ssse3 = HasSsse3();
  if (ssse3) {
    PutSnpCodesSsse3(pat, mat, n, out);
    return;
  }
#endif
  PutSnpCodesScalar(pat, mat, n, out);
}

template void PutSnpCodes(const unsigned char*, const unsigned char*, int, char*);
template void PutSnpCodes(const unsigned short*, const unsigned short*, int, char*);
template void PutSnpCodesScalar(const unsigned char*, const unsigned char*, int, char*);
template void PutSnpCodesScalar(const unsigned short*, const unsigned short*, int, char*);
