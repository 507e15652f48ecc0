// Streaming block copies with SSE2 non-temporal stores, memcpy elsewhere.
#include "foundation/stream_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kLine = 64;
// Below this a copy touches too few whole lines to gain from streaming.
constexpr std::size_t kStreamMin = 256;

// Copies n bytes, streaming the whole lines of the target; for every line copied it fetches the
// next line of [ahead, ahead + aheadBytes) into the cache, so that a following copy from there
// does not start by waiting on memory.
void Stream(void* dst, const void* src, std::size_t n, const char* ahead, std::size_t aheadBytes) {
#if defined(__SSE2__)
  if (n >= kStreamMin) {
    char* d = static_cast<char*>(dst);
    const char* s = static_cast<const char*>(src);
    const std::size_t head = (kLine - reinterpret_cast<std::uintptr_t>(d) % kLine) % kLine;
    std::memcpy(d, s, head);
    d += head;
    s += head;
    n -= head;
    std::size_t fetched = 0;
    for (; n >= kLine; n -= kLine, d += kLine, s += kLine) {
      if (fetched < aheadBytes) {
        _mm_prefetch(ahead + fetched, _MM_HINT_T0);
        fetched += kLine;
      }
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    std::memcpy(d, s, n);
    return;
  }
#endif
  (void)ahead;
  (void)aheadBytes;
  std::memcpy(dst, src, n);
}

}  // namespace

void StreamCopy(void* dst, const void* src, std::size_t n) { Stream(dst, src, n, nullptr, 0); }

void StreamCopyRuns(const SCopyRun* runs, std::size_t n) {
  for (std::size_t r = 0; r < n; ++r) {
    const bool next = r + 1 < n;
    Stream(runs[r].Dst, runs[r].Src, runs[r].Bytes,
           next ? static_cast<const char*>(runs[r + 1].Src) : nullptr,
           next ? runs[r + 1].Bytes : 0);
  }
}

void StreamFence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}
