// The parent tables of the BLUP iteration, each made alone: blocks cut only where families end,
// and the sires' slots, which add up every sire's offspring whatever the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "breeding/blup_tables.h"

namespace {

struct SCutCase {
  const char* What;
  std::vector<int> Dam;  // numbers among the dams; `dams` for none
  int Dams, Block;
  std::vector<int> Starts;
};

}  // namespace

// A family is summed by one block, so no block may start inside one, however long; rows
// without a dam are no family and are cut at the block size.
TEST(BlupTables, BlocksEndOnlyWhereFamiliesEnd) {
  const SCutCase cases[] = {
      {"no rows", {}, 0, 2, {}},
      {"one family longer than three blocks", {0, 0, 0, 0, 0, 0, 0, 1}, 2, 2, {0, 7}},
      {"rows without a dam", {3, 3, 3, 3, 3}, 3, 2, {0, 2, 4}},
      {"families of one", {0, 1, 2, 3, 4}, 5, 2, {0, 2, 4}},
      {"a family ending just after the block size", {2, 2, 0, 0, 0, 1, 1, 1}, 2, 2, {0, 2, 5}},
      {"blocks of one row", {2, 0, 0, 1}, 2, 1, {0, 1, 3}},
  };
  for (const SCutCase& c : cases) {
    EXPECT_EQ(FamilyBlockStarts(c.Dam.data(), static_cast<int>(c.Dam.size()), c.Dams, c.Block),
              c.Starts)
        << c.What;
  }
}

// Rows with parents numbered from their places; each block adds its rows into slots of its
// own, the rows without a sire into its last one, and each sire's slots, in block order, hold
// exactly his offspring: the same tables on one thread and on four.
TEST(BlupTables, EachSiresSlotsGatherHisOffspringOnAnyThreadCount) {
  const int n = 3000;
  std::mt19937 rng(7);
  std::vector<int> place(n);  // each row's sire as a place, n for none
  for (int k = 0; k < n; ++k) {
    const unsigned u = rng() % 10;
    // Few sires with many offspring, many with one, and rows without a sire.
    place[k] = u < 2 ? n : u < 7 ? static_cast<int>(rng() % 5) : static_cast<int>(rng() % n);
  }
  std::vector<int> wantPlaces(place);
  std::sort(wantPlaces.begin(), wantPlaces.end());
  wantPlaces.erase(std::unique(wantPlaces.begin(), wantPlaces.end()), wantPlaces.end());
  wantPlaces.pop_back();  // n: no sire
  std::vector<int> firstSlotOf, firstStart, firstOfSire;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    CBlockPool pool(n, threads, 64, 1);
    std::vector<int> sire(place), number(n + 1);
    const std::vector<int> places = NumberParents(sire.data(), n, number.data(), pool);
    ASSERT_EQ(places, wantPlaces);
    const int sires = static_cast<int>(places.size());
    for (int k = 0; k < n; ++k)
      ASSERT_EQ(place[k] == n ? n : places[sire[k]], place[k]) << "row " << k;

    std::vector<int> slotOf(n), start(sires + 1);
    const SSireSlots slots = MakeSireSlots(sire.data(), sires, pool, slotOf.data(), start.data());
    ASSERT_EQ(static_cast<int>(slots.BlockBase.size()), pool.NoBlocks() + 1);
    std::map<int, int> sireOfSlot;  // from the sires' lists
    for (int t = 0; t < sires; ++t) {
      for (int j = start[t]; j < start[t + 1]; ++j) {
        EXPECT_TRUE(sireOfSlot.emplace(slots.OfSire[j], t).second) << "slot listed twice";
        if (j > start[t]) {
          EXPECT_LT(slots.OfSire[j - 1], slots.OfSire[j]) << "sire " << t;
        }
      }
    }
    for (int b = 0; b < pool.NoBlocks(); ++b) {
      const int noSire = slots.BlockBase[b + 1] - 1;  // each block's last slot
      EXPECT_EQ(sireOfSlot.count(noSire), 0u) << "block " << b;
      for (int k = pool.BlockStart(b); k < pool.BlockStart(b + 1); ++k) {
        ASSERT_GE(slotOf[k], slots.BlockBase[b]) << "row " << k;
        ASSERT_LE(slotOf[k], noSire) << "row " << k;
        if (sire[k] == sires)
          ASSERT_EQ(slotOf[k], noSire) << "row " << k;
        else
          ASSERT_EQ(sireOfSlot.at(slotOf[k]), sire[k]) << "row " << k;
      }
    }
    if (threads == 1) {
      firstSlotOf = slotOf;
      firstStart = start;
      firstOfSire = slots.OfSire;
    } else {
      EXPECT_EQ(slotOf, firstSlotOf);
      EXPECT_EQ(start, firstStart);
      EXPECT_EQ(slots.OfSire, firstOfSire);
    }
  }
}
