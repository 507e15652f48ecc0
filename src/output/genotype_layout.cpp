// Genotype file layouts. Genotype files are the largest output of a run: each line is built in
// a scratch array without formatted output (but for the identifier) and appended whole.
#include "output/genotype_layout.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "output/snp_codes.h"

namespace {

// Decimal text of the values below 1000: the digits, then their number in the last byte.
constexpr int kTableValues = 1000;
const std::array<std::array<char, 4>, kTableValues> kDecimal = [] {
  std::array<std::array<char, 4>, kTableValues> t{};
  for (int v = 0; v < kTableValues; ++v) {
    const int len = v < 10 ? 1 : v < 100 ? 2 : 3;
    for (int k = len - 1, x = v; k >= 0; --k, x /= 10) t[v][k] = static_cast<char>('0' + x % 10);
    t[v][3] = static_cast<char>(len);
  }
  return t;
}();

// " p m" of the pairs of one-digit values, indexed by 10 x paternal + maternal value.
const std::array<std::array<char, 4>, 100> kDigitPairs = [] {
  std::array<std::array<char, 4>, 100> t{};
  for (int v = 0; v < 100; ++v)
    t[v] = {' ', static_cast<char>('0' + v / 10), ' ', static_cast<char>('0' + v % 10)};
  return t;
}();

// Room for "%-7d " with any int and its NUL.
constexpr int kIdRoom = 16;
// Most characters one locus takes in an allele-pair line: " 65535 65535".
constexpr int kPairRoom = 12;
// Slack past the last value: a table value is copied as three characters whatever its length.
constexpr int kSlack = 4;

// Makes the line hold at least `room` characters and writes "%-7d " with the identifier at its
// start; returns the place after it.
char* StartLine(std::vector<char>& line, std::size_t room, int id) {
  if (line.size() < room) line.resize(room);
  return line.data() + std::snprintf(line.data(), kIdRoom, "%-7d ", id);
}

// The decimal digits of v at q; returns the place after them.
inline char* PutDecimal(char* q, unsigned v) {
  if (v < static_cast<unsigned>(kTableValues)) {
    std::memcpy(q, kDecimal[v].data(), 3);
    return q + kDecimal[v][3];
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n > 0) *q++ = digits[--n];
  return q;
}

inline char* PutLittleEndian(char* q, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) *q++ = static_cast<char>((v >> (8 * k)) & 0xff);
  return q;
}

}  // namespace

char SnpCode(unsigned short pat, unsigned short mat) {
  char code;
  PutSnpCodesScalar(&pat, &mat, 1, &code);
  return code;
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

void WriteAllelePairLine(CWriteBuffer& buf, std::vector<char>& line, int id,
                         const unsigned short* pat, const unsigned short* mat, int n) {
  char* q = StartLine(line, kIdRoom + static_cast<std::size_t>(kPairRoom) * n + kSlack, id);
  for (int k = 0; k < n; ++k) {
    if (pat[k] < 10 && mat[k] < 10) {
      std::memcpy(q, kDigitPairs[10 * pat[k] + mat[k]].data(), 4);
      q += 4;
      continue;
    }
    *q++ = ' ';
    q = PutDecimal(q, pat[k]);
    *q++ = ' ';
    q = PutDecimal(q, mat[k]);
  }
  *q++ = '\n';
  buf.Append(line.data(), static_cast<std::size_t>(q - line.data()));
}

char* StartSnpCodeLine(std::vector<char>& line, int id, int n) {
  return StartLine(line, kIdRoom + static_cast<std::size_t>(n) + kSlack, id);
}

void EndSnpCodeLine(CWriteBuffer& buf, std::vector<char>& line, char* end) {
  *end++ = '\n';
  buf.Append(line.data(), static_cast<std::size_t>(end - line.data()));
}

void WriteSnpCodeLine(CWriteBuffer& buf, std::vector<char>& line, int id,
                      const unsigned short* pat, const unsigned short* mat, int n) {
  char* q = StartSnpCodeLine(line, id, n);
  PutSnpCodes(pat, mat, n, q);
  EndSnpCodeLine(buf, line, q + n);
}

void WriteBinaryRecord(CWriteBuffer& buf, std::vector<char>& line, int id,
                       const unsigned short* pat, const unsigned short* mat, int n) {
  const std::size_t room = 4 + 4 * static_cast<std::size_t>(n);
  if (line.size() < room) line.resize(room);
  char* q = PutLittleEndian(line.data(), static_cast<uint32_t>(id), 4);
  for (int k = 0; k < n; ++k) {
    q = PutLittleEndian(q, pat[k], 2);
    q = PutLittleEndian(q, mat[k], 2);
  }
  buf.Append(line.data(), room);
}
