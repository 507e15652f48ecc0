#pragma once
// Haplotypes of records that hold no share count (the historical generation buffers).
#include "sim/rec.h"

// Releases both haplotypes as AllocRecChr made them (code array, then pointer array, paternal
// first) and clears the pointers; a record without haplotypes is left alone.
template <class T>
void FreeHaplotypes(SRec<T>* rec) {
  if (rec->PatHap) {
    delete[] rec->PatHap[0];
    delete[] rec->PatHap;
    rec->PatHap = nullptr;
  }
  if (rec->MatHap) {
    delete[] rec->MatHap[0];
    delete[] rec->MatHap;
    rec->MatHap = nullptr;
  }
}
