#pragma once
// One gamete of one chromosome from a parent's two strands and its crossover positions.

// Copies the codes of the chromosome's `nLoci` loci (ascending positions `pos`) into dst, starting on
// `start` and switching strand at every crossover at or above the first locus position. A
// crossover at x lies between loci j and j+1 when pos[j] <= x < pos[j+1]; one at or beyond the
// last locus changes nothing. Codes are copied in runs; run ends are found by bisection.
template <class T>
void CopyGamete(T* dst, const T* start, const T* other, const double* pos, int nLoci,
                const double* xo, int nXo);
