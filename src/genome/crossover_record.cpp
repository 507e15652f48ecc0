#include "genome/crossover_record.h"

#include <cstdio>
#include <string>

std::size_t FormatCrossoverPos(char* buf, double x) {
  int len = std::snprintf(buf, 64, " %-11.6f", x);
  if (len < 0) len = 0;
  if (len > 63) len = 63;
  while (len > 1 && (buf[len - 1] == ' ' || buf[len - 1] == '0')) --len;
  buf[len] = '\0';
  return static_cast<std::size_t>(len);
}

namespace {

void WriteParentLine(std::string& line, char letter, const SCrossoP* cp, int noChr, bool sire) {
  char num[64];
  line.assign(1, letter);
  for (int c = 0; c < noChr; ++c) {
    const int n = sire ? cp[c].NoSire : cp[c].NoDam;
    if (n <= 0) continue;
    const double* pos = sire ? cp[c].SirePos.data() : cp[c].DamPos.data();
    std::snprintf(num, sizeof num, " C%d{", c + 1);
    line += num;
    for (int k = 0; k < n; ++k) line.append(num, FormatCrossoverPos(num, pos[k]));
    line += '}';
  }
  line += '\n';
}

}  // namespace

void WriteCrossoverRecord(CWriteBuffer* out, int id, const SCrossoP* cp, int noChr) {
  int sire = 0, dam = 0;
  for (int c = 0; c < noChr; ++c) {
    if (cp[c].NoSire > 0) sire += cp[c].NoSire;
    if (cp[c].NoDam > 0) dam += cp[c].NoDam;
  }
  if (sire + dam == 0) return;
  // The record is built whole before it is appended, so a buffer never holds half of one.
  std::string text = "I " + std::to_string(id) + "\n";
  std::string line;
  if (sire > 0) {
    WriteParentLine(line, 'S', cp, noChr, true);
    text += line;
  }
  if (dam > 0) {
    WriteParentLine(line, 'D', cp, noChr, false);
    text += line;
  }
  out->Append(text.data(), text.size());
}
