#pragma once
// Parents shown as unknown in the animal data file, as in field data where some are not recorded.
#include <vector>

class CMyRnd;

// Number of a generation's n animals whose parent is hidden at the given rate: rate x n rounded
// half up, never more than n.
int HiddenParentCount(double rate, int n);

// Flags (one per record, generations laid out one after the other with sizes genSize[0 .. ng])
// of the records whose sire, respectively dam, is shown as unknown. Generation 0 keeps its
// parents. For each generation g >= 1 the first HiddenParentCount records are flagged and then
// shuffled by swaps with uniform positions from rnd, the sires' draws before the dams'.
void DrawHiddenParents(const std::vector<int>& genSize, const double* sireRate,
                       const double* damRate, CMyRnd& rnd, std::vector<unsigned char>& sireFlag,
                       std::vector<unsigned char>& damFlag);
