#pragma once
// The rounding of parent numbers under growth and replacement rates.
#include <cmath>

// Integer part plus one when the fractional part is 0.5 or more; both parts keep the sign of x,
// so a negative value is cut toward zero. Wide enough for a growing count that passes the
// range of an int, so that it can be refused.
inline long long RoundGrowth(double x) {
  double whole = 0;
  const double frac = std::modf(x, &whole);
  return static_cast<long long>(whole) + (frac >= 0.5 ? 1 : 0);
}
