#pragma once
// One EBV with accuracy r around a TBV whose variance is v, for additive variance va and a
// standard normal deviate z: TBV / sqrt(v) * r sqrt(va) + sqrt(max(0, va - r^2 va)) * z.
double AccurEBV(double tbv, double v, double r, double va, double z);
