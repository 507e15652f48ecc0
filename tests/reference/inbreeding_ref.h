#pragma once
// Slow twin of the inbreeding routine: the tabular method over the whole pedigree, building
// the complete additive relationship matrix row by row.
#include <vector>

// Animals in order of entry; sire[i] and dam[i] are 1-based positions of earlier animals, 0
// when unknown. Returns the inbreeding coefficient of every animal.
std::vector<double> RefTabularInbreeding(const std::vector<int>& sire, const std::vector<int>& dam);
