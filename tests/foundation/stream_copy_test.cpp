// Streaming copies: the bytes of memcpy at every length and alignment, nothing written outside
// the target, and runs copied in order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/stream_copy.h"

namespace {

TEST(StreamCopy, WritesExactlyTheTargetBytesAtEveryLengthAndAlignment) {
  const std::size_t lengths[] = {0, 1, 63, 64, 65, 255, 256, 257, 300, 511, 4096, 5000, 70001};
  std::vector<unsigned char> src(70001 + 128), dst(70001 + 256);
  for (std::size_t k = 0; k < src.size(); ++k) src[k] = static_cast<unsigned char>(k * 7 + 3);
  for (std::size_t n : lengths)
    for (std::size_t from = 0; from < 64; from += 9)
      for (std::size_t to = 0; to < 64; to += 5) {
        SCOPED_TRACE(testing::Message() << n << " bytes from offset " << from << " to " << to);
        std::fill(dst.begin(), dst.end(), 0xEE);
        StreamCopy(dst.data() + 64 + to, src.data() + from, n);
        StreamFence();
        ASSERT_EQ(std::memcmp(dst.data() + 64 + to, src.data() + from, n), 0);
        for (std::size_t k = 0; k < 64 + to; ++k) ASSERT_EQ(dst[k], 0xEE) << "before, " << k;
        for (std::size_t k = 64 + to + n; k < dst.size(); ++k)
          ASSERT_EQ(dst[k], 0xEE) << "after, " << k;
      }
}

TEST(StreamCopy, RunsAreCopiedInOrder) {
  // The third run reads what the first wrote, as a male's second X copy reads his first.
  std::vector<unsigned char> a(3000, 1), b(3000, 2), c(3000, 0), d(3000, 0);
  const SCopyRun runs[] = {{c.data(), a.data(), 1000},
                           {c.data() + 1000, b.data() + 1000, 2000},
                           {d.data(), c.data(), 3000}};
  StreamCopyRuns(runs, 3);
  StreamFence();
  for (int k = 0; k < 3000; ++k) {
    ASSERT_EQ(c[k], k < 1000 ? 1 : 2) << k;
    ASSERT_EQ(d[k], c[k]) << k;
  }
}

}  // namespace
