// Genome storage: the fixed-size block pool and the replicate's store of pools. Blocks come back
// to the next taker, never overlap, are all released at the end, and the pool stays sound when
// several workers take and give at once (this file's HapPool tests also run under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "genome/genome_store.h"
#include "genome/hap_pool.h"
#include "system/work_queue.h"

namespace {

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(HapPool, GivenBlocksAreTakenAgainBeforeANewSlab) {
  CHapPool pool(100000);
  std::vector<void*> out;
  for (std::size_t i = 0; i < pool.BlocksPerSlab() + 3; ++i) out.push_back(pool.Take());
  const long capacity = pool.Capacity();
  EXPECT_EQ(capacity, 2 * static_cast<long>(pool.BlocksPerSlab()));
  const std::set<void*> given(out.begin(), out.begin() + 5);
  for (void* b : given) pool.Give(b);
  EXPECT_EQ(pool.Outstanding(), static_cast<long>(out.size()) - 5);
  std::set<void*> again;
  for (int i = 0; i < 5; ++i) again.insert(pool.Take());
  EXPECT_EQ(again, given);
  EXPECT_EQ(pool.Capacity(), capacity) << "no slab is added while given blocks wait";
  // Many generations of the same size: taking and giving back a whole generation adds nothing.
  for (int gen = 0; gen < 10; ++gen) {
    for (void* b : out) pool.Give(b);
    for (void*& b : out) b = pool.Take();
  }
  EXPECT_EQ(pool.Capacity(), capacity);
}

TEST(HapPool, BlocksAreAlignedAndNeverOverlap) {
  const std::size_t sizes[] = {1, 24, 1000, 50050, 3 << 20, 9 << 20};
  for (std::size_t bytes : sizes) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes a block");
    CHapPool pool(bytes);
    ASSERT_GE(pool.BlockBytes(), bytes);
    // Three slabs' worth, but never fewer than three blocks: a block larger than a slab still
    // gets a slab of its own.
    const int n = static_cast<int>(
        std::max<std::size_t>(std::min<std::size_t>(3 * pool.BlocksPerSlab(), 200), 3));
    std::vector<unsigned char*> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(static_cast<unsigned char*>(pool.Take()));
      ASSERT_EQ(Addr(out.back()) % CHapPool::kAlign, 0u);
    }
    // Every block handed out lies in a slab: the slabs hold at least the blocks taken.
    ASSERT_GE(pool.Capacity(), n);
    ASSERT_EQ(pool.Outstanding(), n);
    for (int i = 0; i < n; ++i) std::memset(out[i], i & 0xff, bytes);  // the whole block is usable
    std::vector<unsigned char*> sorted(out);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 1; i < n; ++i) ASSERT_GE(Addr(sorted[i]) - Addr(sorted[i - 1]), bytes);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(out[i][0], i & 0xff);
      ASSERT_EQ(out[i][bytes - 1], i & 0xff);
    }
  }
}

// Trim frees exactly the slabs whose blocks are all back (the newest slab's never-cut blocks
// count as back) and leaves the pool working: blocks still out keep their contents, blocks
// given back in the kept slabs are taken again before a new slab.
TEST(HapPool, TrimFreesTheSlabsWhollyBackAndNoOther) {
  CHapPool pool(100000);
  const int per = static_cast<int>(pool.BlocksPerSlab());
  ASSERT_GE(per, 4);
  // Slabs 0 to 2 full, slab 3 (the newest) with 3 blocks cut; blocks come in slab order.
  std::vector<unsigned char*> out;
  for (int i = 0; i < 3 * per + 3; ++i) {
    out.push_back(static_cast<unsigned char*>(pool.Take()));
    std::memset(out.back(), i & 0xff, 100000);
  }
  EXPECT_EQ(pool.Trim(), 0) << "nothing is back";
  EXPECT_EQ(pool.Capacity(), 4L * per);
  std::set<int> back;
  for (int i = per; i < 2 * per; ++i) back.insert(i);  // all of slab 1
  for (int i = 0; i < per; i += 2) back.insert(i);     // half of slab 0
  back.insert(3 * per + 1);                              // one of the newest slab's three
  for (int i : back) pool.Give(out[i]);
  EXPECT_EQ(pool.Trim(), 1);
  EXPECT_EQ(pool.Capacity(), 3L * per);
  EXPECT_EQ(pool.Outstanding(), static_cast<long>(out.size() - back.size()));
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    if (back.count(i)) continue;
    ASSERT_EQ(out[i][0], i & 0xff) << "block " << i;
    ASSERT_EQ(out[i][99999], i & 0xff) << "block " << i;
  }
  // The half of slab 0 and the newest slab's block are taken again, then its fresh blocks.
  std::set<unsigned char*> wanted;
  for (int i : back)
    if (i < per || i >= 2 * per) wanted.insert(out[i]);
  std::set<unsigned char*> again;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    again.insert(static_cast<unsigned char*>(pool.Take()));
  EXPECT_EQ(again, wanted);
  for (unsigned char* b : again) pool.Give(b);
  // The newest slab wholly back: it goes too, and the next block after the free list comes from
  // a new slab.
  pool.Give(out[3 * per]);
  pool.Give(out[3 * per + 2]);
  EXPECT_EQ(pool.Trim(), 1);
  EXPECT_EQ(pool.Capacity(), 2L * per);
  const int slab0Back = (per + 1) / 2;
  for (int i = 0; i < slab0Back; ++i) static_cast<void>(pool.Take());
  EXPECT_EQ(pool.Capacity(), 2L * per);
  static_cast<void>(pool.Take());
  EXPECT_EQ(pool.Capacity(), 3L * per) << "one new slab after the free list ran dry";
  pool.Release();
}

// A slab with a single block out is not free, wherever that block lies: at either end of an
// older slab (the first and last addresses the slab lookup must place) or among the blocks cut
// from the newest slab, whose uncut rest counts as back. Everything else is given back, so every
// other slab goes; the block out keeps its contents and is never handed out again.
TEST(HapPool, TrimKeepsASlabWithOneBlockOut) {
  struct Case {
    const char* what;
    int slab;  // 0 and 1 full, 2 the newest with 3 blocks cut
    int at;    // place in the slab, -1 for the last
  };
  const Case cases[] = {
      {"first block of the oldest slab", 0, 0},
      {"last block of a middle slab", 1, -1},
      {"a cut block of the newest slab", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CHapPool pool(100000);
    const int per = static_cast<int>(pool.BlocksPerSlab());
    ASSERT_GE(per, 4);
    std::vector<unsigned char*> out;
    for (int i = 0; i < 2 * per + 3; ++i)
      out.push_back(static_cast<unsigned char*>(pool.Take()));
    const int kept = c.slab * per + (c.at < 0 ? per - 1 : c.at);
    std::memset(out[kept], 0x5a, 100000);
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
      if (i != kept) pool.Give(out[i]);
    EXPECT_EQ(pool.Trim(), 2) << "only the slab of the block out stays";
    EXPECT_EQ(pool.Capacity(), per);
    EXPECT_EQ(pool.Outstanding(), 1);
    ASSERT_EQ(out[kept][0], 0x5a);
    ASSERT_EQ(out[kept][99999], 0x5a);
    // A slab's worth taken again and written over: none of it is the block out.
    std::vector<unsigned char*> again;
    for (int i = 0; i < per; ++i) {
      again.push_back(static_cast<unsigned char*>(pool.Take()));
      ASSERT_NE(again.back(), out[kept]);
      std::memset(again.back(), 0xa5, 100000);
    }
    EXPECT_EQ(out[kept][0], 0x5a);
    EXPECT_EQ(out[kept][99999], 0x5a);
    for (unsigned char* b : again) pool.Give(b);
    pool.Give(out[kept]);
  }
}

// Blocks given back wait on the free list when Release comes: the pool must forget them with
// the slabs they lay in, so the next taker gets a block of a new slab.
TEST(HapPool, ReleaseLeavesNothingAndThePoolCanStartAgain) {
  CHapPool pool(4096);
  std::vector<void*> out;
  for (int i = 0; i < 3000; ++i) out.push_back(pool.Take());
  for (int i = 0; i < 3000; i += 2) pool.Give(out[i]);  // the rest never come back, as at a stop
  EXPECT_GT(pool.Capacity(), 0);
  pool.Release();
  EXPECT_EQ(pool.Capacity(), 0);
  EXPECT_EQ(pool.Outstanding(), 0);
  std::vector<char*> again;
  for (int i = 0; i < 10; ++i) {
    again.push_back(static_cast<char*>(pool.Take()));
    std::memset(again.back(), i, 4096);
  }
  EXPECT_EQ(pool.Outstanding(), 10);
  EXPECT_EQ(pool.Capacity(), static_cast<long>(pool.BlocksPerSlab()))
      << "blocks after Release come from a new slab, not from the old free list";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(again[i][4095], i);
  for (char* b : again) pool.Give(b);
}

// Workers take blocks, fill them with their own mark, check the marks and give most of them
// back while a main-thread-like worker gives back what others took (as newborns made on workers
// are freed on the main thread).
TEST(HapPool, WorkersTakeAndGiveAtOnce) {
  CHapPool pool(3000);
  const int threads = 6, rounds = 40, each = 50;
  std::vector<std::vector<void*>> kept(threads);
  RunOnThreads(threads, [&](int t) {
    for (int r = 0; r < rounds; ++r) {
      std::vector<unsigned char*> mine;
      for (int i = 0; i < each; ++i) {
        mine.push_back(static_cast<unsigned char*>(pool.Take()));
        std::memset(mine.back(), t + 1, 3000);
      }
      for (unsigned char* b : mine) {
        ASSERT_EQ(b[0], t + 1);
        ASSERT_EQ(b[2999], t + 1);
      }
      for (int i = 0; i < each; ++i) {
        if (i % 10 == 0 && r == rounds - 1) kept[t].push_back(mine[i]);
        else pool.Give(mine[i]);
      }
    }
  });
  long left = 0;
  for (auto& k : kept) left += static_cast<long>(k.size());
  EXPECT_EQ(pool.Outstanding(), left);
  // Blocks taken on the workers, given back here.
  for (auto& k : kept)
    for (void* b : k) pool.Give(b);
  EXPECT_EQ(pool.Outstanding(), 0);
  EXPECT_LE(pool.Capacity(), threads * each + static_cast<long>(pool.BlocksPerSlab()))
      << "blocks given back were taken again";
}

// The sanitizer tests keep catching a genome read after it was freed, or freed twice.
TEST(HapPool, AFreedBlockIsPoisonedUnderAddressSanitizer) {
#ifndef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "only AddressSanitizer watches the blocks";
#else
  CHapPool pool(256);
  char* b = static_cast<char*>(pool.Take());
  b[100] = 1;
  pool.Give(b);
  EXPECT_DEATH({ volatile char c = b[100]; (void)c; }, "use-after-poison");
  EXPECT_DEATH(pool.Give(b), "use-after-poison");
#endif
}

TEST(GenomeStore, GivesBackFromTheRoomAloneAndRetiresAnOlderSize) {
  CGenomeStore store;
  // Before the selection of segregating loci: the full genome.
  std::vector<void*> full;
  for (int i = 0; i < 5; ++i) full.push_back(store.Take(20000));
  std::memset(full[0], 1, 20000);
  EXPECT_EQ(Addr(full[0]) % CHapPool::kAlign, 0u);
  // The selection makes each genome anew at a smaller size and gives the old one back.
  std::vector<void*> small;
  for (int i = 0; i < 5; ++i) {
    small.push_back(store.Take(3000));
    CGenomeStore::Give(full[i]);
    EXPECT_EQ(store.Pools(), i < 4 ? 2 : 1) << "the old size goes with its last block";
  }
  EXPECT_EQ(store.Outstanding(), 5);
  // The newest size stays even when all of its blocks are back.
  for (void* b : small) CGenomeStore::Give(b);
  EXPECT_EQ(store.Pools(), 1);
  EXPECT_EQ(store.Outstanding(), 0);
  void* again = store.Take(3000);
  EXPECT_TRUE(std::find(small.begin(), small.end(), again) != small.end());
  store.Release();
  EXPECT_EQ(store.Pools(), 0);
  EXPECT_EQ(store.Capacity(), 0);
}

// The segregating-locus purge on worker threads: each record's genome is made anew at the
// smaller size and the old block given back, so the store adds the new size's pool and retires
// the old one while other workers take and give. Here the records are renewed at two sizes in
// turn, so that the store also reorders its pools all the time, and several times over; with
// rooms taken one at a time and, as the workers making newborns do, in batches.
// (Also run under ThreadSanitizer, which sees any of these steps done without the store's lock.)
TEST(GenomeStore, WorkersRenewGenomesWhilePoolsComeAndGo) {
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "in batches" : "one at a time");
    CGenomeStore store;
    const int threads = 6, records = 600, rounds = 4;
    auto size = [](int round, int i) { return std::size_t(6000) - 1000 * round - 16 * (i % 2); };
    std::vector<unsigned char*> genome(records);
    for (int i = 0; i < records; ++i)
      genome[i] = static_cast<unsigned char*>(store.Take(size(0, i)));
    for (int r = 1; r <= rounds; ++r) {
      SCOPED_TRACE(testing::Message() << "round " << r);
      RunOnThreads(threads, [&](int t) {
        // A worker's records share one size (threads is even); batches of 7 rooms.
        CGenomeBatch rooms(store, size(r, t));
        for (int i = t, n = 0; i < records; i += threads, ++n) {
          if (batched && n % 7 == 0) rooms.Reserve(7);
          void* room = batched ? rooms.Take() : store.Take(size(r, i));
          auto* fresh = static_cast<unsigned char*>(room);
          std::memset(fresh, (i + r) & 0xff, size(r, i));
          CGenomeStore::Give(genome[i]);
          genome[i] = fresh;
        }
      });
      EXPECT_EQ(store.Pools(), 2) << "the old sizes went with their last blocks";
      EXPECT_EQ(store.Outstanding(), records) << "the rooms of a batch not used went back";
      const std::set<unsigned char*> distinct(genome.begin(), genome.end());
      EXPECT_EQ(distinct.size(), static_cast<std::size_t>(records));
      for (int i = 0; i < records; ++i) {
        ASSERT_EQ(genome[i][0], (i + r) & 0xff) << "record " << i;
        ASSERT_EQ(genome[i][size(r, i) - 1], (i + r) & 0xff) << "record " << i;
      }
    }
    for (unsigned char* g : genome) CGenomeStore::Give(g);
    EXPECT_EQ(store.Outstanding(), 0);
  }
}

// A batch holds exactly what it was asked for: rooms reserved count as out until handed out or
// given back with the batch, a reserve tops up what is left, and a batch run dry still hands out
// rooms. The rooms come in the order single takes would give them.
TEST(GenomeStore, ABatchTakesWhatItIsAskedForAndGivesBackTheRest) {
  CGenomeStore store;
  std::vector<void*> given;
  for (int i = 0; i < 4; ++i) given.push_back(store.Take(5000));
  for (void* b : given) CGenomeStore::Give(b);
  std::vector<void*> handed;
  {
    CGenomeBatch rooms(store, 5000);
    rooms.Reserve(6);
    EXPECT_EQ(store.Outstanding(), 6);
    for (int i = 0; i < 4; ++i) handed.push_back(rooms.Take());
    EXPECT_EQ(std::vector<void*>(given.rbegin(), given.rend()), handed)
        << "the free list first, last given first, as single takes";
    rooms.Reserve(5);  // 2 left: 3 more
    EXPECT_EQ(store.Outstanding(), 9);
    for (int i = 0; i < 6; ++i) handed.push_back(rooms.Take());  // the last one taken alone
    EXPECT_EQ(store.Outstanding(), 10);
    rooms.Reserve(3);
  }
  EXPECT_EQ(store.Outstanding(), 10) << "the 3 rooms never handed out went back";
  EXPECT_EQ(std::set<void*>(handed.begin(), handed.end()).size(), handed.size());
  for (void* b : handed) {
    EXPECT_EQ(Addr(b) % CHapPool::kAlign, 0u);
    std::memset(b, 7, 5000);
  }
  for (void* b : handed) CGenomeStore::Give(b);
  EXPECT_EQ(store.Outstanding(), 0);
  EXPECT_EQ(store.Pools(), 1);
}

}  // namespace
