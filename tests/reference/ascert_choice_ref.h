#pragma once
// Slow twin of the ascertainment-biased marker choice: the nearest free candidate to each target
// found by scanning the sorted order from its first free entry, exactly as described.
#include <vector>

class CMyRnd;

std::vector<int> AscertainedMarkersRef(const std::vector<double>& maf, double thr, double b1,
                                       double b2, int nSel, CMyRnd& rnd);
