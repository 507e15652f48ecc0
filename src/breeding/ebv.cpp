// Breeding values of a generation by the population's method, then the generation's EBV
// statistics.
#include <cstdio>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::EstimateEBV(int g, int first, int last) {
  switch (CurPop->EBVMethod) {
    case EBVApprox:
      EstimateEBV_Approx(g, first, last);
      break;
    case EBVBlup:
      EstimateEBV_Blup(first, last);
      break;
    case EBVAccur:
      EstimateEBV_P_Accur(first, last);
      break;
    case EBVExternal:
      InputBV(g, first, last, false);
      break;
    case EBVNone:
      return;
  }
  if (first <= last) StoreEBVStat(g, first, last, true);
}

template <class T>
void SimClass<T>::EstimateEBV_Blup(int first, int last) {
  CPopulation<T>& p = *CurPop;
  Progress(", BLUP:");

  MME.NoEq = Inbred.NoPed;
  MME.Ped = &Inbred;
  MME.Tol = 1e-10;
  MME.NoThread = NThread;
  MME.Rhs = nullptr;  // the phenotypes of the records, read as the equations are set up
  if (p.VarA > 0.0) {
    MME.Lambda = VarRes / p.VarA;
    MME.CG();
  } else {
    // Without additive variance every breeding value is 0; the equations would divide by it.
    for (int i = 0; i < Inbred.NoPed; ++i) Inbred.Ped[i]->Rec->EBV = 0.0;
    MME.NoIter = 0;
    MME.RelErr = 0.0;
    MME.Converged = true;
  }

  if (MME.Converged) {
    Progress(" converged %-4d", MME.NoIter);
  } else {
    Progress(" not converged");
    PW.Warn("%s - solutions were not converged after %d iterations.\n", WarnTag, MME.NoIter);
    ++NoWarn;
  }
  std::fflush(stdout);

  if (p.BlupPa)
    for (int i = first; i <= last; ++i) {
      SRec<T>& r = p.Anim[i];
      r.EBV = 0.5 * (r.Sire->EBV + r.Dam->EBV);
    }
}

SIM_INSTANTIATE(void, EstimateEBV, (int, int, int))
SIM_INSTANTIATE(void, EstimateEBV_Blup, (int, int))
