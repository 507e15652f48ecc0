#pragma once
// Slow twin of the BLUP solver: the complete additive relationship matrix A by the tabular
// method, inverted densely, and the equations (Z'Z + lambda A^-1) a = Z'y solved by Gaussian
// elimination with partial pivoting. At lambda 0 (no residual variance) the equations of the
// animals without records are empty; their limit is taken instead: the records themselves, and
// A_UR A_RR^-1 y_R for the others.
#include <vector>

// Animals in order of entry; sire[i] and dam[i] are 1-based positions of earlier animals, 0
// when unknown. hasRec[i] marks an animal with a record y[i].
std::vector<double> RefDenseBlup(const std::vector<int>& sire, const std::vector<int>& dam,
                                 const std::vector<bool>& hasRec, const std::vector<double>& y,
                                 double lambda);
