// Sizes in the memory messages: a useful figure at every scale, never "0.0 GB".
#include <gtest/gtest.h>

#include "foundation/memory_bound.h"

namespace {

TEST(MemoryFigure, GigabytesFromATenthMegabytesAndKilobytesBelow) {
  const struct {
    double bytes;
    const char* want;
  } cases[] = {
      {0, "0 kB"},           {58e3, "58 kB"},       {1e5, "0.1 MB"},
      {15.9e6, "15.9 MB"},   {99.94e6, "99.9 MB"},  {1e8, "0.1 GB"},
      {8.36e9, "8.4 GB"},    {163.2e9, "163.2 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(MemoryFigure(c.bytes), c.want) << c.bytes;
}

}  // namespace
