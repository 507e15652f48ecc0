// Genotype file layouts. Values are appended without formatted output: genotype files are the
// largest output of a run.
#include "output/genotype_layout.h"

#include <cstdint>

namespace {

// Indexed by 6 x paternal + maternal value over the values 0..5.
const char kSnpTable[36] = {
    '5', '5', '5', '5', '5', '5',  // paternal 0
    '5', '0', '3', '5', '5', '5',  // paternal 1
    '5', '4', '2', '5', '5', '5',  // paternal 2
    '5', '5', '5', '5', '5', '5',  // paternal 3
    '5', '5', '5', '5', '5', '5',  // paternal 4
    '5', '5', '5', '5', '5', '5',  // paternal 5
};

void AppendLittleEndian(CWriteBuffer& buf, uint32_t v, int bytes) {
  char b[4];
  for (int k = 0; k < bytes; ++k) b[k] = static_cast<char>((v >> (8 * k)) & 0xff);
  buf.Append(b, bytes);
}

}  // namespace

char SnpCode(unsigned short pat, unsigned short mat) {
  // Only values 0..5 reach the table under the parameter checks; anything else reads missing.
  if (pat > 5 || mat > 5) return '5';
  return kSnpTable[6 * pat + mat];
}

void WriteGenotypeHeader(CWriteBuffer& buf, bool snp) {
  buf.Write("%-7s ", "ID");
  if (snp)
    buf.Write(" Genotypes (0 = a1,a1; 2 = a2,a2; 3 = a1,a2; 4 = a2,a1; 5 = missing; The first "
              "allele is paternal and the second allele is maternal) ...");
  else
    buf.Write(" Genotypes (paternal allele, maternal allele) ...");
  buf.Write("\n");
}

void WriteAllelePairLine(CWriteBuffer& buf, int id, const unsigned short* pat,
                         const unsigned short* mat, int n) {
  buf.Write("%-7d ", id);
  for (int k = 0; k < n; ++k) {
    buf.Append(" ", 1);
    buf.AppendUInt(pat[k]);
    buf.Append(" ", 1);
    buf.AppendUInt(mat[k]);
  }
  buf.Append("\n", 1);
}

void WriteSnpCodeLine(CWriteBuffer& buf, int id, const unsigned short* pat,
                      const unsigned short* mat, int n) {
  buf.Write("%-7d ", id);
  for (int k = 0; k < n; ++k) {
    const char c = SnpCode(pat[k], mat[k]);
    buf.Append(&c, 1);
  }
  buf.Append("\n", 1);
}

void WriteBinaryRecord(CWriteBuffer& buf, int id, const unsigned short* pat,
                       const unsigned short* mat, int n) {
  AppendLittleEndian(buf, static_cast<uint32_t>(id), 4);
  for (int k = 0; k < n; ++k) {
    AppendLittleEndian(buf, pat[k], 2);
    AppendLittleEndian(buf, mat[k], 2);
  }
}
