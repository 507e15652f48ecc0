#pragma once
// Haplotypes of records that hold no share count (the historical generation buffers).
#include "genome/genome_block.h"
#include "sim/rec.h"

// Gives back both haplotypes that AllocRecChr made and clears the pointers; a record without
// haplotypes is left alone.
template <class T>
void FreeHaplotypes(SRec<T>* rec) {
  ReturnHaplotypes(rec);
  rec->PatHap = rec->MatHap = nullptr;
}
