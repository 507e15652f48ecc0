#pragma once
// One gamete of one chromosome from a parent's two strands and its crossover positions, planned
// as a list of block copies or copied at once.
#include <vector>

#include "foundation/stream_copy.h"

// Appends the runs that make the codes of the chromosome's `nLoci` loci (ascending positions
// `pos`) in dst, starting on `start` and switching strand at every crossover at or above the
// first locus position. A crossover at x lies between loci j and j+1 when pos[j] <= x < pos[j+1];
// one at or beyond the last locus changes nothing. Run ends are found by bisection; empty runs
// are left out. StreamCopyRuns then copies them.
template <class T>
void PlanGamete(std::vector<SCopyRun>& runs, T* dst, const T* start, const T* other,
                const double* pos, int nLoci, const double* xo, int nXo);

// The same gamete copied at once, run by run, by memcpy.
template <class T>
void CopyGamete(T* dst, const T* start, const T* other, const double* pos, int nLoci,
                const double* xo, int nXo);
