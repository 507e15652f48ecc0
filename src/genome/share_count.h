#pragma once
// Genome share counts: every rule by which a record's count changes lives here, so the Parts that
// create, copy, select, cull and release animals all apply them the same way.
//
// A genome (both haplotypes of an animal) may be held by several records: founder copies keep
// their source's haplotype pointers and share count. The count is the number of holders and
// pending uses; at 0 the genome is freed and the count set to kFreedGenome, after which no rule
// touches it again.
#include "sim/rec.h"

// Hands out the next slot of the replicate's pool to rec and sets it to `initial` (0 for a
// historical base animal, its generation's FounderUse for a newborn).
template <class T>
void TakeShareSlot(SRec<T>* rec, unsigned short* pool, int& used, int initial);

// Gives both haplotypes back to the genome store and marks the count freed. Freeing through
// any copy marks every holder, since they share the count.
template <class T>
void FreeGenome(SRec<T>* rec);

// Adds `uses` holders or reservations (a founder taken, a parent entering a list). Stops the run
// when the count would reach the freed mark or when the genome is already freed.
template <class T>
void ReserveShare(SRec<T>* rec, int uses);

// Takes one holder or reservation away (culling, a founder group's released reservation, the end
// of a population); frees the genome when the count reaches 0. A freed genome is left alone.
// Returns true when this call freed the genome.
template <class T>
bool ReleaseShare(SRec<T>* rec);

// Takes one reservation away without freeing: a founder group first releases its reservation on
// every animal of its source generation, then frees the unheld ones after its choice
// (FreeIfUnheld). A freed genome, or a count of 0, is left alone.
template <class T>
void LowerShare(SRec<T>* rec);

// Frees the genome when nobody holds it (count 0); used at the freeing points after founder
// choice and at the end of a generation. Returns true when it freed the genome.
template <class T>
bool FreeIfUnheld(SRec<T>* rec);

// End of the replicate: frees every genome not freed yet.
template <class T>
void FreeAtReplicateEnd(SRec<T>* rec);

inline bool GenomeFreed(const unsigned short* count) { return *count == kFreedGenome; }
