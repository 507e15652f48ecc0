#pragma once
// Range terminals of the grammar: "nume_LO_HI" and "inte_LO_HI".
#include <string>

// Reads LO (between the first and the last '_') and HI (after the last '_'); false when the
// terminal holds fewer than two '_'.
bool ReadRangeTerminal(const char* terminal, double& lo, double& hi);
