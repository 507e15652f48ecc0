// Sizes in the memory messages: a useful figure at every scale, never "0.0 GB".
#include <gtest/gtest.h>

#include "system/memory_bound.h"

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

TEST(MemoryFigure, TheNeedAndWhatIsAvailableNeverShowAsTheSameFigure) {
  // A refusal names both sizes: where they would read alike they get the digits that part them;
  // otherwise they keep the plain figures.
  const struct {
    double need, available;
    const char *wantNeed, *wantAvailable;
  } cases[] = {
      {0.44e9, 0.41e9, "0.44 GB", "0.41 GB"},
      {0.4400e9, 0.4396e9, "0.4400 GB", "0.4396 GB"},
      {4.1e9, 3.96e9, "4.1 GB", "4.0 GB"},
      {52.44e6, 52.41e6, "52.44 MB", "52.41 MB"},
      {58.4e3, 58.1e3, "58.4 kB", "58.1 kB"},
      {1e8, 99.99e6, "0.1 GB", "100.0 MB"},
      {3e9, 3e9, "3.0 GB", "3.0 GB"},
      {3e9 + 1, 3e9, "3.000000001 GB", "3.000000000 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.need << " against " << c.available);
    const auto figures = MemoryFigures(c.need, c.available);
    EXPECT_EQ(figures.first, c.wantNeed);
    EXPECT_EQ(figures.second, c.wantAvailable);
  }
}

}  // namespace
