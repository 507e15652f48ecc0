// BLUP by matrix-free preconditioned conjugate gradients: the equations are read off the
// pedigree, which lists parents before their offspring, solved by CBlupSystem on the run's
// thread count, and the solutions written back into the records.
#include <algorithm>

#include "breeding/blup_rows.h"
#include "system/machine_load.h"

namespace {

// Parents inbred to 1 leave no Mendelian sampling, which A^-1 cannot hold: a tiny variance ties
// the animal to its parents' mean instead of dividing by 0.
constexpr double kMinDelta = 1e-10;

}  // namespace

template <class T>
void SetBlupRows(const CInbred<T>& ped, const double* rhs, double lambda, CBlupSystem& eq) {
  // Without residual variance (lambda 0) the solutions are their limit as lambda falls to 0: a
  // record is its animal's breeding value, and the animals without one are regressed on the
  // recorded ones, A^-1_UU a_U = -A^-1_UR y_R. That system is solved by the same iteration on
  // A^-1 with the recorded animals held at their records.
  const double scale = lambda == 0.0 ? 1.0 : lambda;
  const SPedRec<T>* unknown = &ped.UnknownPed;
  SPedRec<T>* const* list = ped.Ped;
  // The records lie scattered in memory: each is read once, on the pool's threads.
  eq.Pool().Run([&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      const SPedRec<T>* e = list[i];
      const SRec<T>* rec = e->Rec;
      const double delta = std::max(MendelianVariance(rec->Sire->F, rec->Dam->F), kMinDelta);
      const double y = rhs ? rhs[i] : rec->HasRec ? rec->Phen : 0.0;
      eq.SetEntry(i, e->Sire != unknown ? e->Sire->Seq - 1 : -1,
                  e->Dam != unknown ? e->Dam->Seq - 1 : -1, scale / delta, rec->HasRec, y);
    }
  });
  eq.PlaceRows();
}

template <class T>
void CMME<T>::CG() {
  if (!Keep) Keep = std::make_shared<SBlupKeep>();
  // The pedigree grows to at most its room over the replicate.
  Keep->Room = static_cast<std::size_t>(Ped->MaxNoPed);
  const int threads = CBlockPool::ThreadsFor(NoThread, FreeCpus(1));
  CBlupSystem eq(NoEq, threads, Lambda == 0.0, CBlockPool::kBlock, CBlockPool::kMinPerWorker,
                 Keep);
  SetBlupRows(*Ped, Rhs, Lambda, eq);
  eq.Solve(Tol);
  NoIter = eq.NoIter();
  RelErr = eq.RelErr();
  Converged = eq.Converged();
  SPedRec<T>** list = Ped->Ped;
  eq.Pool().Run([&](int, int first, int last) {
    for (int i = first; i < last; ++i) list[i]->Rec->EBV = eq.Solution(i);
  });
}

template void SetBlupRows(const CInbred<unsigned char>&, const double*, double, CBlupSystem&);
template void SetBlupRows(const CInbred<unsigned short>&, const double*, double, CBlupSystem&);
template void CMME<unsigned char>::CG();
template void CMME<unsigned short>::CG();
