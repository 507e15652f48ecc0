#pragma once
// Small helpers shared by the statement handlers of the parameter translation.
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/lex.h"

namespace param {

// Integer and number values of a token; the grammar has already checked form and range.
inline int IntOf(const char* text) { return std::atoi(text); }
inline double NumOf(const char* text) { return std::atof(text); }

// A position or length on the 1e-5 cM grid: x * 1e5 rounded half away from zero.
inline double Round5(double x) {
  const double t = x * 1e6;
  return static_cast<double>(static_cast<long long>((t >= 0 ? t + 5 : t - 5) / 10)) / 1e5;
}

// The text between the quotes of a quoted token (a token that lost its closing quote at the
// end of its line keeps everything after the opening one).
inline std::string Unquote(const char* text) {
  std::size_t n = std::strlen(text);
  if (n == 0 || text[0] != '"') return text;
  if (n >= 2 && text[n - 1] == '"') return std::string(text + 1, n - 2);
  return std::string(text + 1, n - 1);
}

inline void SlashesForward(std::string& s) {
  for (char& c : s)
    if (c == '\\') c = '/';
}

// Grid points of a range on the 1e-5 cM grid, both ends included; 0 for a reversed range.
inline double GridPoints(double start, double end) {
  if (start > end) return 0;
  return static_cast<double>(static_cast<long long>((end - start) * 1e5 + 0.5)) + 1;
}

// Allele frequencies of one locus must sum to one within this.
constexpr double kFreqSumTolerance = 1e-6;

}  // namespace param
