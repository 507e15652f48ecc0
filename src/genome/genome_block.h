#pragma once
// Giving a genome's block back to the store that SimClass::AllocRecChr took it from.
#include "genome/genome_store.h"
#include "sim/rec.h"

// Both haplotypes live in one block that starts at the paternal pointer array. The record's
// pointers are left as they are (founder copies hold the same ones).
template <class T>
inline void ReturnHaplotypes(SRec<T>* rec) {
  if (rec->PatHap) CGenomeStore::Give(rec->PatHap);
}
