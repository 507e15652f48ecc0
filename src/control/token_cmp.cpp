// The terminal test: does one token fit one grammar terminal?
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "control/lex.h"
#include "control/range_terminal.h"
#include "foundation/messages.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters, digits and '.' only.
bool IsAlphNum(const char* t) {
  for (; *t; ++t)
    if (!IsLetter(*t) && !IsDigit(*t) && *t != '.') return false;
  return true;
}

// Digits with at most one '.', one 'e' and one '-'.
bool HasNumberForm(const char* t) {
  int dots = 0, exps = 0, minus = 0;
  for (; *t; ++t) {
    if (*t == '.')
      ++dots;
    else if (*t == 'e')
      ++exps;
    else if (*t == '-')
      ++minus;
    else if (!IsDigit(*t))
      return false;
  }
  return dots <= 1 && exps <= 1 && minus <= 1;
}

bool HasIntegerForm(const char* t) {
  for (; *t; ++t)
    if (!IsDigit(*t) && *t != '-') return false;
  return true;
}

}  // namespace

bool ReadRangeTerminal(const char* terminal, double& lo, double& hi) {
  const char* first = std::strchr(terminal, '_');
  const char* last = std::strrchr(terminal, '_');
  if (!first || first == last) return false;
  lo = std::atof(std::string(first + 1, last).c_str());
  hi = std::atof(last + 1);
  return true;
}

bool CLex::MyTokenCmp(const char* token, const char* terminal) {
  if (!terminal || !*terminal) Abort("Unexpected Error in MyStrCmp Function!\n");

  if (std::strcmp(terminal, "string") == 0) {
    const std::size_t n = std::strlen(token);
    return n > 0 && token[0] == '"' && token[n - 1] == '"';
  }
  if (std::strstr(terminal, "nume_")) {
    double lo, hi;
    if (!ReadRangeTerminal(terminal, lo, hi)) Abort("Internal Error in lexer!\n");
    if (!HasNumberForm(token)) return false;
    if (lo == hi) return true;
    const double v = std::atof(token);
    return lo <= v && v <= hi;
  }
  if (std::strstr(terminal, "inte_")) {
    double lo, hi;
    if (!ReadRangeTerminal(terminal, lo, hi)) Abort("Internal Error in lexer!\n");
    if (!HasIntegerForm(token)) return false;
    const double v = std::atof(token);
    if (!(v >= INT_MIN && v <= INT_MAX) || v != std::trunc(v)) return false;
    return lo <= v && v <= hi;
  }
  if (std::strcmp(terminal, "varn") == 0) return IsLetter(token[0]) && IsAlphNum(token);
  if (std::strcmp(terminal, "alphnu") == 0) return IsAlphNum(token);
  return std::strcmp(token, terminal) == 0;
}
