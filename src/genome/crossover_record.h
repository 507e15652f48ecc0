#pragma once
// Text of the crossover file: one record per animal with at least one crossover,
//   I 17
//   S C1{ 12.5 60.5} C3{ 5.25}
//   D C2{ 44.1}
// with an "S" line only when the sire's gamete has crossovers, a "D" line likewise for the dam.
#include <cstddef>

#include "foundation/write_buffer.h"
#include "sim/genome_types.h"

// Writes " %-11.6f" of x into buf (room for 64 characters) without its trailing blanks and
// zeros, so 12.5 becomes " 12.5" and 10.0 becomes " 10."; returns the length.
std::size_t FormatCrossoverPos(char* buf, double x);

// Appends the record of animal id; cp holds noChr per-chromosome records.
void WriteCrossoverRecord(CWriteBuffer* out, int id, const SCrossoP* cp, int noChr);
