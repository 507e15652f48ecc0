#pragma once
// Breeding-program records: planned matings, pedigree with inbreeding, mixed-model equations and
// the orderings for selection and culling. Each is filled in by the code that owns it.
#include <algorithm>
#include <memory>

#include "sim/population_types.h"
#include "sim/rec.h"

// One planned mating: the dam slot m of a generation, whose litter size is slot m's.
template <class T>
struct SMD {
  SRec<T>* Sire;
  int SireIdx;  // place in the population's sire list (row of the coancestry matrix)
  SRec<T>* Dam;
  int DamIdx;   // place in the dam list (column of the coancestry matrix)
};

class CThread_WQ;

// Mendelian sampling variance of an animal whose parents have inbreeding fs and fd (-1 for an
// unknown parent): 0.5 - 0.25 (fs + fd), never below 0, where rounding can put parents of a long
// closed line just above F = 1.
inline double MendelianVariance(double fs, double fd) {
  return std::max(0.0, 0.5 - 0.25 * (fs + fd));
}

// One pedigree entry. Parents are always entered before their offspring, so a parent's Seq and
// RedIdx are lower than its offspring's.
template <class T>
struct SPedRec {
  int Seq;           // 1-based order of entry; the identifier in the by-identifier copy
  SPedRec* Sire;     // &CInbred::UnknownPed when unknown
  SPedRec* Dam;
  SRec<T>* Rec;
  int RedIdx;        // place in the reduced pedigree of parents; -1 until a parent, 0 when unknown
};

// The pedigree of the recent populations with its reduced pedigree of parents (one per
// population, or one per replicate with joint_pop). Owns its tables, entries and copies; the
// records are only referenced.
template <class T>
struct CInbred {
  SPedRec<T>** Ped;      // entries in order of entry
  SPedRec<T>** PedCopy;  // by identifier: slot id-1 holds the copy of identifier id, or null
  SPedRec<T> UnknownPed;
  int MaxNoPed;          // animals a replicate can enter; 0 until its first AllocMem
  int NoPed;
  int NoThread;
  SPedRec<T>** PedIdx;   // MaxNoPed+1 slots: slot id holds the entry of identifier id, or null
  double* RedD;          // Mendelian sampling variance of each reduced position
  int (*RedPed)[3];      // reduced positions of sire and dam, and the entry's Seq
  int NoRedPed;          // positions in use, the unknown parent's position 0 included

  // Sizes the tables for population pop at its generation 0 (joint: once per replicate).
  void AllocMem(CPopulation<T>* pop, int noPop, bool joint);
  // Inbreeding of every entry from the one of identifier id on whose F is still -1; with skip
  // every such entry gets 0.
  void ComputeF(int id, bool skip);
  // Orders list[left .. right] ascending by the sire's Seq (middle pivot, not stable).
  void QSortSire(int left, int right, SPedRec<T>** list);
  // One worker of the inbreeding pool: list[0 .. n-1] sorted by sire, family i starting at
  // starts[i]; the queue hands out ranges of families.
  void ComputeF_Thread(CThread_WQ* queue, SPedRec<T>** list, int n, int* starts);
  // Frees every entry, the entry list and the reduced-pedigree tables (not the identifier
  // index nor the copies).
  void FreePed();
  // Sire-by-dam coancestries of generation g (breeding/coancestry*.cpp): C[i][j] for sire list
  // entry i and the dam of mating slot j, one sire row per tracing, rows spread over threads.
  // CreateA traces the reduced pedigree of parents (inbreeding in its variances);
  // CreateA_FromCPed the copies by identifier 1 .. maxId, ignoring inbreeding.
  void CreateA(CPopulation<T>* pop, int g, const SMD<T>* mating, double** C);
  void CreateA_Thread(CThread_WQ* queue, CPopulation<T>* pop, int g, const SMD<T>* mating,
                      double** C);
  void CreateA_FromCPed(CPopulation<T>* pop, int g, const SMD<T>* mating, double** C, int maxId);
  void CreateA_FromCPed_Thread(CThread_WQ* queue, CPopulation<T>* pop, int g,
                               const SMD<T>* mating, double** C, int maxId,
                               const double* mendelian);
};

// The animal-model mixed-model equations of one BLUP evaluation, one equation per pedigree
// entry in entry order: (Z'Z + Lambda * A^-1) a = Z'y, solved matrix-free by CG.
struct SBlupKeep;

template <class T>
struct CMME {
  CInbred<T>* Ped;    // the pedigree whose entries are the equations
  int NoEq;           // equations: Ped->NoPed
  double* Rhs;        // phenotype of an entry with a record, else 0; owned by the caller;
                      // nullptr: read from the entries' records
  double Lambda;      // residual over additive variance
  double RelErr;      // result: estimated relative error, or |z|/|z0| when not converged
  int NoIter;         // result: iterations run
  bool Converged;     // result
  double Tol;         // convergence tolerance on the relative error
  int NoThread;       // workers for the iteration (the run's thread count); below 1 runs on one
  std::shared_ptr<SBlupKeep> Keep;  // the solver's working arrays, kept for the next call

  // Preconditioned conjugate gradients; writes the solutions into every entry's SRec::EBV. The
  // results do not depend on NoThread.
  void CG();
};

template <class T>
struct CPopulation;
template <class T>
struct SHistPop;

// Orderings for selection, culling and founder choice (breeding/sort*.cpp). Every ordering puts
// the animals to keep or take first. Shuffles draw from MyRnd, so call order is part of the
// random stream.
template <class T>
struct CSort {
  CPopulation<T>* Pop;  // the population whose lists are being ordered

  // list[0 .. n-1] into a random order: one draw per k from n-1 down to 1.
  void ShufflePar(int n, SRec<T>** list);
  // Parents of generation g before culling by cd (sd orders within a generation under `age`).
  void SortParents(CPopulation<T>* pop, int g, bool maleRec, ESCDesign cd, ESCDesign sd);
  // Quicksorts of a parent list over the inclusive range; high puts the largest key first.
  void ParentsPhenQSort(SRec<T>** list, int left, int right, bool high);
  void ParentsTBVQSort(SRec<T>** list, int left, int right, bool high);
  void ParentsEBVQSort(SRec<T>** list, int left, int right, bool high);
  // Youngest generation first.
  void ParentsGenQSort(SRec<T>** list, int left, int right);
  // Fills pop->Cand[first .. last] with the records of that range and orders them for selection.
  void SortRP(CPopulation<T>* pop, int first, int last, bool maleRec, ESCDesign sd);
  // Quicksorts of Pop->Cand over the inclusive range.
  void PhenQSort(int left, int right, bool high);
  void TBVQSort(int left, int right, bool high);
  void EBVQSort(int left, int right, bool high);
  // The last historical generation (hp->List) ordered for one founder group.
  void SortLHG(SHistPop<T>* hp, ESCDesign design, bool high, bool maleRec);
};
