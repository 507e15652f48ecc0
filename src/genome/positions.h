#pragma once
// The 1e-5 cM grid of random locus positions.

// Position for a uniform draw u on the grid of a range with start s and length len: u * len
// in units of 1e-5 cM rounded half away from zero, plus s.
double GridPos(double u, double start, double len);
