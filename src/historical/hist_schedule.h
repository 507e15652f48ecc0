#pragma once
// Size schedule and male counts of the historical generations.
#include <vector>

// Size of every generation 0..gen[nPoints-1]: listed generations get their listed size, the
// ones between lie on the line between two points, the quotient truncated toward zero.
std::vector<int> HistSizeSchedule(const int* gen, const int* size, int nPoints);

// Males of generation g of a schedule: nMaleFirst in generation 0, nMaleLast in the last one,
// otherwise trunc(schedule[g] * nMaleFirst / schedule[0]) in double arithmetic.
// `lastGen` is the schedule's last generation (its size less one).
int HistMales(const int* schedule, int lastGen, int g, int nMaleFirst, int nMaleLast);

// The first generation below the last one whose offspring would have no sire (no male) or no
// dam (no female) to draw; -1 when every parent generation has both sexes. `noMales` tells which.
int FirstHistGenWithoutParent(const std::vector<int>& schedule, int nMaleFirst, int nMaleLast,
                              bool& noMales);
