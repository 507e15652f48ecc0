#pragma once
// The baseline of bench_blup: the sequential BLUP solver that the program had before the solver
// ran on a worker pool, kept as it was (one walk of the pedigree per product, on the calling
// thread) so that every run of the benchmark times the current solver against it on the same
// machine at the same moment.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/breeding_types.h"

namespace blup_baseline {

enum EParents : unsigned char { kBoth, kSireOnly, kDamOnly, kNone };

inline double Norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// r / M_ii; an entry held fixed has M_ii = 0 and never moves.
inline double Precondition(double r, double d) { return d != 0.0 ? r / d : 0.0; }

template <class T>
void SequentialCG(CMME<T>& mme) {
  CInbred<T>* const Ped = mme.Ped;
  const double* const Rhs = mme.Rhs;
  const double Lambda = mme.Lambda, Tol = mme.Tol;
  int& NoIter = mme.NoIter;
  double& RelErr = mme.RelErr;
  bool& Converged = mme.Converged;
  const int n = mme.NoEq;
  std::vector<double> x(n, 0.0), r(n), z(n), p(n, 0.0), alpha(n), diag(n, 0.0);
  std::vector<unsigned char> code(n);
  std::vector<int> sire(n, -1), dam(n, -1);

  // Without residual variance (lambda 0) the solutions are their limit as lambda falls to 0: a
  // record is its animal's breeding value, and the animals without one are regressed on the
  // recorded ones, A^-1_UU a_U = -A^-1_UR y_R. That system is solved by the same iteration on
  // A^-1 with the recorded animals held at their records.
  const bool limit = Lambda == 0.0;
  const double scale = limit ? 1.0 : Lambda;

  // Set-up from the youngest entry down, so that every child has added its share to a
  // parent's diagonal before the parent is reached.
  for (int i = n - 1; i >= 0; --i) {
    const SPedRec<T>* e = Ped->Ped[i];
    const SRec<T>* rec = e->Rec;
    const bool hasSire = e->Sire != &Ped->UnknownPed;
    const bool hasDam = e->Dam != &Ped->UnknownPed;
    if (hasSire) sire[i] = e->Sire->Seq - 1;
    if (hasDam) dam[i] = e->Dam->Seq - 1;
    code[i] = hasSire ? (hasDam ? kBoth : kSireOnly) : (hasDam ? kDamOnly : kNone);
    const double delta = 0.5 - 0.25 * (rec->Sire->F + rec->Dam->F);
    alpha[i] = scale / delta;
    if (hasSire) diag[sire[i]] += alpha[i] / 4.0;
    if (hasDam) diag[dam[i]] += alpha[i] / 4.0;
    diag[i] += alpha[i] + (rec->HasRec && !limit ? 1.0 : 0.0);
    r[i] = Rhs[i];
  }

  // q = M p, returning p.q. Each entry adds its own part of lambda * A^-1 (of A^-1 at lambda 0);
  // the diagonal parts are in diag already.
  std::vector<double>& q = z;
  auto product = [&]() {
    for (int i = 0; i < n; ++i) q[i] = diag[i] * p[i];
    double pq = 0.0;
    for (int i = n - 1; i >= 0; --i) {
      const double c = alpha[i] / 2.0;
      const int s = sire[i], d = dam[i];
      switch (code[i]) {
        case kBoth:
          q[i] -= c * (p[s] + p[d]);
          q[s] += c * (p[d] / 2.0 - p[i]);
          q[d] += c * (p[s] / 2.0 - p[i]);
          break;
        case kSireOnly:
          q[s] -= c * p[i];
          q[i] -= c * p[s];
          break;
        case kDamOnly:
          q[d] -= c * p[i];
          q[i] -= c * p[d];
          break;
        case kNone:
          break;
      }
      pq += p[i] * q[i];  // final: its children came before it
    }
    return pq;
  };

  if (limit) {
    // x starts at the records; the residual of the free entries is -(A^-1 x)_U. A fixed entry's
    // diagonal 0 keeps its z, and so its search direction and its solution, where they are.
    for (int i = 0; i < n; ++i) {
      const bool fixed = Ped->Ped[i]->Rec->HasRec;
      x[i] = fixed ? Rhs[i] : 0.0;
      if (fixed) diag[i] = 0.0;
    }
    p = x;
    product();
    for (int i = 0; i < n; ++i) r[i] = diag[i] != 0.0 ? -q[i] : 0.0;
    std::fill(p.begin(), p.end(), 0.0);
  }
  for (int i = 0; i < n; ++i) z[i] = Precondition(r[i], diag[i]);
  const double z0 = Norm(z);

  double rhoOld = 0.0, zPrev = z0, zNorm = z0;
  Converged = false;
  if (z0 == 0.0) {
    // Nothing to solve (no equations, every right-hand side 0, or, at lambda 0, no animal
    // without a record left): the start solves them exactly, and a step would divide 0 by 0.
    NoIter = 0;
    RelErr = 0.0;
    Converged = true;
  }
  for (int k = 1; k <= n && !Converged; ++k) {
    double rho = 0.0;
    for (int i = 0; i < n; ++i) rho += r[i] * z[i];
    const double beta = k > 1 ? rho / rhoOld : 0.0;
    for (int i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    const double a = rho / product();
    rhoOld = rho;
    for (int i = 0; i < n; ++i) {
      r[i] -= a * q[i];
      z[i] = Precondition(r[i], diag[i]);
      x[i] += a * p[i];
    }
    zNorm = Norm(z);
    const double change = std::fabs(zPrev - zNorm);
    if (change > 1e-14 * zNorm) {
      // Distance of x from the solution estimated from the rate at which |z| falls.
      const double err = std::fabs(a) * (zNorm / change) * Norm(p);
      const double xNorm = Norm(x);
      if (0.5 * xNorm >= err && Tol >= err / xNorm) {
        NoIter = k;
        RelErr = err / xNorm;
        Converged = true;
        break;
      }
    }
    zPrev = zNorm;
  }
  if (!Converged) {
    NoIter = n;
    RelErr = zNorm / z0;
  }

  for (int i = 0; i < n; ++i) Ped->Ped[i]->Rec->EBV = x[i];
}

}  // namespace blup_baseline
