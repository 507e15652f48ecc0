#pragma once
// Slow twin of the sire-by-dam coancestry builders: the tabular method over the whole pedigree,
// with the Mendelian sampling variance of every animal either from its parents' inbreeding or
// from the number of its known parents alone.
#include <vector>

// Animals in order of entry; sire[i] and dam[i] are 1-based positions of earlier animals, 0 when
// unknown. Returns the full additive relationship matrix (row i, column j for animals i+1, j+1).
// With inbredVariance the variance is 0.5 - 0.25 (F of sire + F of dam) (an unknown parent
// counting F = -1); otherwise as if no parent were inbred: 0.5 with both parents known, 0.75
// with one, 1 with none.
std::vector<std::vector<double>> RefRelationship(const std::vector<int>& sire,
                                                 const std::vector<int>& dam,
                                                 bool inbredVariance);
