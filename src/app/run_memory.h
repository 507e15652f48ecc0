#pragma once
// The memory a design needs at the least, checked before the output folder is touched, so that
// a design that cannot fit is refused instead of failing halfway through its first replicate.
#include "foundation/memory_use.h"
#include "system/memory_bound.h"

template <class T>
class SimClass;
class CThreadStartFailed;

// What one replicate allocates for certain, in bytes, from the sizes the parameters fix: the
// locus tables (those the translation made, the frequency tables of allele numbers drawn per
// replicate and the allele labels), the records of every population (with the smallest litter
// each dam can have), their candidate and share-count slots, and the two generation buffers of
// the historical population with their haplotypes. It leaves out everything whose size depends
// on the run, so it never overstates what a run takes.
template <class T>
SMemoryNeed LeastReplicateMemory(const SimClass<T>& sim);

// Stops the run, with the figures, when the need exceeds what is available.
void RefuseDesignBeyondMemory(const SMemoryNeed& need);

// Stops the run after a pool's threads could not all be started: what ran out and what to
// lower.
[[noreturn]] void AbortThreadStart(const CThreadStartFailed& e);
