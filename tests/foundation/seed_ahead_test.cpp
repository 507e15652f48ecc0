// Generators seeded several elements ahead give every element exactly the draws of
// init_genrand with its seed, whatever the item's length and however the elements are asked for.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/my_rnd.h"
#include "system/seed_ahead.h"
#include "system/work_queue.h"

namespace {

// Checks the generator handed out for element e against std::mt19937 seeded with its seed,
// over more than one regeneration of the state.
void ExpectSeededWith(CMyRnd& rnd, uint32_t seed, int draws) {
  std::mt19937 ref(seed);
  for (int i = 0; i < draws; ++i) ASSERT_EQ(rnd.RandUInt32(), ref()) << "draw " << i;
}

TEST(SeedAhead, LanesAreSeededAsInitGenrand) {
  const uint32_t seeds[CMyRnd::kLanes] = {0, 1, 5489, 4294967295u, 0x80000000u, 7, 7, 123456789};
  std::vector<CMyRnd> gens(CMyRnd::kLanes);
  CMyRnd::init_genrand_lanes(gens.data(), seeds);
  for (int k = 0; k < CMyRnd::kLanes; ++k) {
    SCOPED_TRACE(testing::Message() << "lane " << k);
    ExpectSeededWith(gens[k], seeds[k], 1300);
  }
}

struct SItemCase {
  const char* what;
  unsigned long first, last;  // the item [first, last) of a range starting at 10
  std::vector<int> order;     // offsets within the item, in the order asked for; empty: in order
};
const SItemCase kItemCases[] = {
    {"a lone element", 10, 11, {}},
    {"fewer elements than lanes", 12, 15, {}},
    {"exactly one window", 10, 18, {}},
    {"a window and a tail", 20, 33, {}},
    {"many windows", 10, 150, {}},
    {"an element asked for twice", 10, 20, {0, 1, 1, 2, 3, 9}},
    {"elements skipped and asked backwards", 10, 30, {0, 5, 4, 17, 19, 18}},
};

TEST(SeedAhead, EveryElementGetsTheStateOfItsOwnSeed) {
  CSeedTable seeds;
  seeds.Reset(10, 200);
  for (unsigned long i = 0; i < seeds.size(); ++i)
    seeds.data()[i] = static_cast<uint32_t>(2654435761u * (i + 1));
  CSeedAhead seeded;
  for (const auto& c : kItemCases) {
    SCOPED_TRACE(c.what);
    std::vector<int> order(c.order);
    if (order.empty())
      for (unsigned long e = c.first; e < c.last; ++e)
        order.push_back(static_cast<int>(e - c.first));
    for (int off : order) {
      const unsigned long e = c.first + static_cast<unsigned long>(off);
      SCOPED_TRACE(testing::Message() << "element " << e);
      // Few draws for most elements, as a meiosis makes; a long stream now and then.
      ExpectSeededWith(seeded.For(seeds, e, c.last), seeds[e], e % 7 == 0 ? 1000 : 5);
    }
  }
}

// A pool kept over several passes draws new seeds for the same elements: a generator seeded
// ahead before the seeds changed must not serve after.
TEST(SeedAhead, NewSeedsForTheSameElementsAreUsed) {
  CSeedTable seeds;
  seeds.Reset(0, 8);
  CSeedAhead seeded;
  for (unsigned long i = 0; i < 8; ++i) seeds.data()[i] = static_cast<uint32_t>(i + 1);
  for (unsigned long e = 0; e < 4; ++e) ExpectSeededWith(seeded.For(seeds, e, 8), seeds[e], 5);
  for (unsigned long i = 0; i < 8; ++i) seeds.data()[i] = static_cast<uint32_t>(1000 + i);
  for (unsigned long e = 4; e < 8; ++e) ExpectSeededWith(seeded.For(seeds, e, 8), seeds[e], 5);
}

}  // namespace
