// BLUP by matrix-free preconditioned conjugate gradients: the equations are read off the
// pedigree, which lists parents before their offspring, solved by CBlupSystem on the run's
// worker pool, and the solutions written back into the records.
#include <algorithm>

#include "breeding/blup_system.h"
#include "sim/breeding_types.h"

namespace {

// Parents inbred to 1 leave no Mendelian sampling, which A^-1 cannot hold: a tiny variance ties
// the animal to its parents' mean instead of dividing by 0.
constexpr double kMinDelta = 1e-10;

}  // namespace

template <class T>
void CMME<T>::CG() {
  const int n = NoEq;
  // Without residual variance (lambda 0) the solutions are their limit as lambda falls to 0: a
  // record is its animal's breeding value, and the animals without one are regressed on the
  // recorded ones, A^-1_UU a_U = -A^-1_UR y_R. That system is solved by the same iteration on
  // A^-1 with the recorded animals held at their records.
  const bool limit = Lambda == 0.0;
  const double scale = limit ? 1.0 : Lambda;
  CBlupSystem eq(n, NoThread, limit);
  const SPedRec<T>* unknown = &Ped->UnknownPed;
  SPedRec<T>** ped = Ped->Ped;
  const double* rhs = Rhs;
  eq.Pool().Run([&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      const SPedRec<T>* e = ped[i];
      const SRec<T>* rec = e->Rec;
      const double delta = std::max(MendelianVariance(rec->Sire->F, rec->Dam->F), kMinDelta);
      eq.SetRow(i, e->Sire != unknown ? e->Sire->Seq - 1 : -1,
                e->Dam != unknown ? e->Dam->Seq - 1 : -1, scale / delta, rec->HasRec, rhs[i]);
    }
  });
  eq.Solve(Tol);
  NoIter = eq.NoIter();
  RelErr = eq.RelErr();
  Converged = eq.Converged();
  eq.Pool().Run([&](int, int first, int last) {
    for (int i = first; i < last; ++i) ped[i]->Rec->EBV = eq.X(i);
  });
}

template void CMME<unsigned char>::CG();
template void CMME<unsigned short>::CG();
