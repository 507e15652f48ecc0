#pragma once
// Block copies into memory that is not read again soon: whole cache lines of the target are
// written with non-temporal stores, which neither read the line first nor keep it in the
// caches. Without SSE2 they are plain memcpy.
#include <cstddef>

// One block to copy.
struct SCopyRun {
  void* Dst;
  const void* Src;
  std::size_t Bytes;
};

// Copies n bytes. Short copies, and the partial cache lines at both ends of a longer one, are
// written by memcpy. The streamed bytes are visible to other threads only after StreamFence on
// the copying thread; the copying thread itself reads them back as usual.
void StreamCopy(void* dst, const void* src, std::size_t n);

// Copies n runs in order by StreamCopy, fetching the next run while one is copied,
// so that a list of scattered runs streams with few waits on memory.
void StreamCopyRuns(const SCopyRun* runs, std::size_t n);

// Whether a pass that writes `bytes` in all, to be read by the next pass, should stream them.
// Below kStreamPassBytes the written bytes and their sources stay in the caches, where the next
// reader finds them at once; streaming would send them to memory and make it fetch them back.
// Measured (bench_meiosis_copy sweep), streaming loses up to 64 MB a pass and wins from 100 MB.
constexpr std::size_t kStreamPassBytes = std::size_t(64) << 20;
inline bool StreamPass(std::size_t bytes) { return bytes >= kStreamPassBytes; }

// Orders this thread's streamed stores before its later stores (a lock release included), so
// that a thread which sees the later ones also sees the copied bytes.
void StreamFence();
