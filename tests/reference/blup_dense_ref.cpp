#include "reference/blup_dense_ref.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

using Matrix = std::vector<std::vector<double>>;

// Solves m x = b for every column of b in place (b becomes x).
void Solve(Matrix m, Matrix& b) {
  const std::size_t n = m.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t piv = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
    std::swap(m[c], m[piv]);
    std::swap(b[c], b[piv]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      if (f == 0.0) continue;
      for (std::size_t k = c; k < n; ++k) m[r][k] -= f * m[c][k];
      for (std::size_t k = 0; k < b[r].size(); ++k) b[r][k] -= f * b[c][k];
    }
  }
  for (std::size_t r = 0; r < n; ++r)
    for (double& v : b[r]) v /= m[r][r];
}

}  // namespace

std::vector<double> RefDenseBlup(const std::vector<int>& sire, const std::vector<int>& dam,
                                 const std::vector<bool>& hasRec, const std::vector<double>& y,
                                 double lambda) {
  const std::size_t n = sire.size();
  // Tabular method: a_ij = (a_i,sire(j) + a_i,dam(j)) / 2 for i < j, a_jj = 1 + a_sire,dam / 2.
  Matrix a(n, std::vector<double>(n, 0.0));
  for (std::size_t j = 0; j < n; ++j) {
    const int s = sire[j] - 1, d = dam[j] - 1;
    for (std::size_t i = 0; i < j; ++i) {
      double v = 0.0;
      if (s >= 0) v += 0.5 * a[i][s];
      if (d >= 0) v += 0.5 * a[i][d];
      a[i][j] = a[j][i] = v;
    }
    a[j][j] = 1.0 + (s >= 0 && d >= 0 ? 0.5 * a[s][d] : 0.0);
  }
  if (lambda == 0.0) {
    // The limit as lambda falls to 0: records are the breeding values, and the other animals
    // are regressed on them, a_U = A_UR A_RR^-1 y_R.
    std::vector<std::size_t> rec;
    for (std::size_t i = 0; i < n; ++i)
      if (hasRec[i]) rec.push_back(i);
    Matrix arr(rec.size(), std::vector<double>(rec.size()));
    Matrix w(rec.size(), std::vector<double>(1));
    for (std::size_t i = 0; i < rec.size(); ++i) {
      for (std::size_t j = 0; j < rec.size(); ++j) arr[i][j] = a[rec[i]][rec[j]];
      w[i][0] = y[rec[i]];
    }
    Solve(arr, w);
    std::vector<double> x(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      if (hasRec[i]) {
        x[i] = y[i];
        continue;
      }
      for (std::size_t j = 0; j < rec.size(); ++j) x[i] += a[i][rec[j]] * w[j][0];
    }
    return x;
  }

  Matrix inv(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
  Solve(a, inv);

  Matrix lhs(n, std::vector<double>(n));
  Matrix rhs(n, std::vector<double>(1));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) lhs[i][j] = lambda * inv[i][j];
    if (hasRec[i]) {
      lhs[i][i] += 1.0;
      rhs[i][0] = y[i];
    } else {
      rhs[i][0] = 0.0;
    }
  }
  Solve(lhs, rhs);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = rhs[i][0];
  return x;
}
