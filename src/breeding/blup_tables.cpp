// The parent tables of the BLUP iteration.
#include "breeding/blup_tables.h"

#include <algorithm>

std::vector<int> NumberParents(int* parent, int n, int* number, CBlockPool& pool) {
  std::fill(number, number + n + 1, 0);
  for (int k = 0; k < n; ++k) number[parent[k]] = 1;
  std::vector<int> places;
  for (int k = 0; k < n; ++k) {
    const bool is = number[k] != 0;
    number[k] = static_cast<int>(places.size());
    if (is) places.push_back(k);
  }
  number[n] = static_cast<int>(places.size());
  pool.Run([&](int, int first, int last) {
    for (int k = first; k < last; ++k) parent[k] = number[parent[k]];
  });
  return places;
}

std::vector<int> FamilyBlockStarts(const int* dam, int n, int dams, int blockSize) {
  std::vector<int> starts;
  if (n == 0) return starts;
  starts.push_back(0);
  for (int k = 1; k < n; ++k)
    if (k - starts.back() >= blockSize && (dam[k] == dams || dam[k] != dam[k - 1]))
      starts.push_back(k);
  return starts;
}

std::vector<int> BlockFirsts(const std::vector<int>& places, const CBlockPool& pool, int n) {
  std::vector<int> firsts(static_cast<std::size_t>(pool.NoBlocks()) + 1);
  for (int b = 0; b <= pool.NoBlocks(); ++b) {
    const int start = b < pool.NoBlocks() ? pool.BlockStart(b) : n;
    firsts[b] = static_cast<int>(std::lower_bound(places.begin(), places.end(), start) -
                                 places.begin());
  }
  return firsts;
}

SSireSlots MakeSireSlots(const int* sire, int sires, CBlockPool& pool, int* slotOf, int* start) {
  // Each block numbers its sires on its own, in order of first appearance, through a small
  // open-addressing table of its own sires.
  const int blocks = pool.NoBlocks();
  std::vector<std::vector<int>> blockSires(blocks);  // the sires of block b, by local slot
  pool.Run([&](int block, int first, int last) {
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(last - first)) size *= 2;
    std::vector<int> table(size, -1);
    std::vector<int>& own = blockSires[block];
    for (int k = first; k < last; ++k) {
      const int s = sire[k];
      if (s == sires) {
        slotOf[k] = -1;
        continue;
      }
      std::size_t h = (static_cast<std::size_t>(s) * 0x9E3779B1u) & (size - 1);
      while (table[h] >= 0 && own[table[h]] != s) h = (h + 1) & (size - 1);
      if (table[h] < 0) {
        table[h] = static_cast<int>(own.size());
        own.push_back(s);
      }
      slotOf[k] = table[h];
    }
  });
  SSireSlots slots;
  slots.BlockBase.assign(static_cast<std::size_t>(blocks) + 1, 0);
  std::vector<int> sireOf;  // per slot; `sires` for a block's slot of rows without a sire
  for (int b = 0; b < blocks; ++b) {
    slots.BlockBase[b] = static_cast<int>(sireOf.size());
    sireOf.insert(sireOf.end(), blockSires[b].begin(), blockSires[b].end());
    sireOf.push_back(sires);
  }
  const int count = static_cast<int>(sireOf.size());
  slots.BlockBase[blocks] = count;
  pool.Run([&](int block, int first, int last) {
    const int base = slots.BlockBase[block];
    const int none = base + static_cast<int>(blockSires[block].size());
    for (int k = first; k < last; ++k) slotOf[k] = slotOf[k] < 0 ? none : base + slotOf[k];
  });
  // Each sire's slots in block order: the counts summed up to the start of every sire's list,
  // which is then filled from its start.
  std::fill(start, start + sires + 1, 0);
  for (int t = 0; t < count; ++t)
    if (sireOf[t] < sires) ++start[sireOf[t] + 1];
  for (int k = 0; k < sires; ++k) start[k + 1] += start[k];
  slots.OfSire.resize(start[sires]);
  std::vector<int> next(start, start + sires);
  for (int t = 0; t < count; ++t)
    if (sireOf[t] < sires) slots.OfSire[next[sireOf[t]]++] = t;
  return slots;
}
