#pragma once
// The three layouts of genotype files, written into a block buffer from 16-bit paternal and
// maternal values (codes or labels after missing genotypes and errors): allele pairs, one-digit
// SNP codes, and binary records. Each line (or record) is built whole in `line`, a scratch array
// kept by the caller, and appended to the buffer at once.
#include <vector>

#include "foundation/write_buffer.h"

// The column header of a text genotype file; snp selects the SNP-code legend.
void WriteGenotypeHeader(CWriteBuffer& buf, bool snp);
// "%-7d " with the identifier, then " p m" for each of the n loci, then a line end.
void WriteAllelePairLine(CWriteBuffer& buf, std::vector<char>& line, int id,
                         const unsigned short* pat, const unsigned short* mat, int n);
// "%-7d " with the identifier, then one SNP-code digit per locus, then a line end.
void WriteSnpCodeLine(CWriteBuffer& buf, std::vector<char>& line, int id,
                      const unsigned short* pat, const unsigned short* mat, int n);
// The same line in two steps, for codes put in place by the caller: the identifier, making room
// for n codes, returns where the codes go; the end appends the line whose codes end at `end`.
char* StartSnpCodeLine(std::vector<char>& line, int id, int n);
void EndSnpCodeLine(CWriteBuffer& buf, std::vector<char>& line, char* end);
// The identifier as 4-byte signed, then per locus the two values as 2-byte unsigned, all
// little-endian; no separators.
void WriteBinaryRecord(CWriteBuffer& buf, std::vector<char>& line, int id,
                       const unsigned short* pat, const unsigned short* mat, int n);
// SNP code of one locus: 1,1 -> 0; 1,2 -> 3; 2,1 -> 4; 2,2 -> 2; any other pair -> 5.
char SnpCode(unsigned short pat, unsigned short mat);
