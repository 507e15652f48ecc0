// Large uninitialised arrays with huge pages asked for.
#include "foundation/big_array.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void SFreeBytes::operator()(void* p) const { std::free(p); }

void* AllocBig(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < kHugePage / 2) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, size) != 0) throw std::bad_alloc();
  // Only advice: where huge pages are not to be had, the array is in ordinary pages.
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}
