#pragma once
// The tables that tie the rows of the BLUP iteration to their parents, each made on its own
// from the rows' parents in the iteration's order: the numbers of the parents among the dams
// or the sires, blocks cut where families end, each block's first parent, and the slots in
// which each block adds up its rows by sire.
#include <vector>

#include "breeding/block_pool.h"

// The places that occur in parent[0 .. n-1] (n for none), in order; turns every entry of parent
// into its number among them, and n into their count. `number` holds n + 1 values.
std::vector<int> NumberParents(int* parent, int n, int* number, CBlockPool& pool);

// Block starts for n rows whose dams are numbered (dams for none): a block of at least
// blockSize rows ends only where a family ends, so that one block forms every family's sum.
// The rows without a dam are no family and may be cut anywhere. None for no rows.
std::vector<int> FamilyBlockStarts(const int* dam, int n, int dams, int blockSize);

// Per block of the pool, and at its end for the n rows, the first of the given places (in
// order) at or after the block's start.
std::vector<int> BlockFirsts(const std::vector<int>& places, const CBlockPool& pool, int n);

// The slots in which each block adds up its rows by sire: one per block and sire of its rows,
// in order of first appearance, and one last per block for its rows without a sire. A block's
// slots lie side by side after those of the blocks before it, so a block clears its own and
// adds every row to one of them without a branch and without writing next to another block's.
struct SSireSlots {
  std::vector<int> BlockBase;  // block b's slots: BlockBase[b] .. [b+1]-1
  std::vector<int> OfSire;     // sire t's slots in block order: OfSire[start[t] .. start[t+1]-1]
  int Count() const { return BlockBase.empty() ? 0 : BlockBase.back(); }
};
// From the rows' sire numbers (sires for none) on the pool's blocks: sets slotOf[k], row k's
// slot, and start[0 .. sires], where each sire's list of slots starts.
SSireSlots MakeSireSlots(const int* sire, int sires, CBlockPool& pool, int* slotOf, int* start);
