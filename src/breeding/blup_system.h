#pragma once
// The animal-model equations of one BLUP evaluation, (Z'Z + lambda A^-1) a = Z'y, one equation
// per pedigree entry in entry order, and their preconditioned conjugate-gradient solution on a
// worker pool. A^-1 is never stored: with T the matrix that takes each animal's value less its
// parents' mean, lambda A^-1 = T' D T for the diagonal D of alpha = lambda / Mendelian variance,
// so a product is a gather over each animal's parents (w = D T p) and then a sum over its
// offspring (T' w). Every row is written by one worker only, and every
// sum is taken over fixed blocks of equations and added in block order, so the solutions do
// not depend on the number of threads.
//
// The iteration keeps the equations in its own order, which puts the offspring of every dam
// side by side (her family), the families in the order of their dams, and cuts the blocks
// between families: the gathers over dams then run through a compact copy of the dams' values
// in one direction instead of jumping at random, and each block adds up the w of its families as
// it forms them. A sire's offspring lie scattered, so they read their sires' values from a small
// copy that stays in the caches; each block adds the w of its rows by sire into slots of its own
// (one per sire of the block, side by side, so that no two blocks write to one cache line but at
// their ends), and a sire gathers his slots, far fewer than his offspring, from his list of them.
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <memory>
#include <vector>

#include "breeding/block_pool.h"
#include "breeding/blup_tables.h"
#include "foundation/big_array.h"
#include "foundation/staggered_arrays.h"

// Working arrays kept from one solve to the next: a solve of no more equations than they hold
// takes no fresh pages, whose first touch costs a fault and the clearing of the page. They are
// made for Room equations when the caller knows that later solves grow to that many: only the
// pages that a solve touches take memory, so a programme's pedigree grows into them without
// ever clearing a page twice.
struct SBlupKeep {
  std::size_t Capacity = 0;  // equations
  std::size_t Room = 0;      // equations that later solves may reach; 0 when not known
  std::unique_ptr<CStaggeredArrays> Arrays;
};

class CBlupSystem {
 public:
  // n equations on up to `threads` workers of at least minPerWorker equations each, sums over
  // blocks of about `block` equations. At lambda 0 (limit) the recorded animals are held at
  // their records and the others solved from A^-1 alone.
  // The working arrays are those of `keep` when they hold n equations, else new ones left
  // there for the next solve; without `keep` they are the system's own.
  CBlupSystem(int n, int threads, bool limit, int block = CBlockPool::kBlock,
              int minPerWorker = CBlockPool::kMinPerWorker,
              std::shared_ptr<SBlupKeep> keep = nullptr);

  // Set-up: every equation's row in entry order from any worker of Pool(), each once: the
  // parents' equations (-1 when unknown), alpha = lambda (1 at the limit) over the Mendelian
  // sampling variance, whether the animal has a record and its right-hand side; then
  // PlaceRows() on the calling thread.
  void SetEntry(int i, int sire, int dam, double alpha, bool hasRec, double rhs) {
    damOf_[i] = dam < 0 ? n_ : dam;
    sireOf_[i] = sire < 0 ? n_ : sire;
    alphaOf_[i] = alpha;
    recOf_[i] = hasRec;
    rhsOf_[i] = rhs;
  }
  // Orders the equations by their dams (OrderByDams) and puts every row in its place.
  void PlaceRows();
  void OrderByDams();  // the iteration's order of the equations, from their dams
  // The place of equation i in the iteration's order, from OrderByDams() on.
  int Place(int i) const { return pos_[i]; }
  // Solves from x = 0 (at the limit from the records). Stops at the first iteration whose
  // estimated relative error is at most tol, or after n iterations.
  void Solve(double tol);

  CBlockPool& Pool() { return pool_; }
  // The solution of equation i.
  double Solution(int i) const { return x_[pos_[i]]; }
  int NoIter() const { return noIter_; }
  double RelErr() const { return relErr_; }
  bool Converged() const { return converged_; }
  // The starts of the arrays that the iteration walks side by side.
  std::vector<const void*> WorkingArrays() const;

 private:
  // Ties every row to its parents: numbers them among the dams and the sires, cuts the blocks
  // where families end, makes the sires' slots, the diagonal (SetDiagonal) and the first copy of
  // the parents' z and p (KeepParents).
  void Link();
  // The diagonal of the matrix (the Jacobi preconditioner), from the rows' parents and alpha.
  void SetDiagonal();
  // p = z + beta * (the last p) in place, and w = alpha (p - parents' mean of p); the parents'
  // p is formed from their kept z and last p (KeepParents) again, as their own rows form it.
  void Direction(double beta);
  // Copies z and p of block b's parents into sireZP_ and damZP_.
  void KeepParents(int block, const double* z, const double* p);
  // q = M p from w; returns p.q.
  double Product(const double* p);
  // a when keep, else 0.0. Where the vector unit can, by a mask that leaves a in its register:
  // the size of a family varies at random, and a branch would guess wrong at many a family's
  // first row.
  static double KeepOrZero(double a, bool keep) {
#ifdef __SSE2__
    const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(-static_cast<long long>(keep)));
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(a), mask));
#else
    return keep ? a : 0.0;
#endif
  }
  // One block's sums of a value of its rows by parent: the running sum of the family so far
  // goes to its dam's number at every row (the family's last row leaves the whole sum there),
  // and each row's value is added to its sire's slot among the block's own (the block's last
  // slot takes the rows without a sire), which the block clears first.
  struct SBlockSums {
    SBlockSums(CBlupSystem& eq, int block);
    void Add(int i, double v) {
      const int d = Dam[i];
      Family = KeepOrZero(Family, d == LastDam) + v;
      if (d != Unknown) FamSum[d] = Family;  // the animals without a dam lie in several blocks
      LastDam = d;
      SlotSum[SlotOf[i]] += v;
    }
    double* FamSum;
    double* SlotSum;
    const int* Dam;
    const int* SlotOf;
    int Unknown;
    double Family = 0.0;
    int LastDam = -1;
  };
  // The sums of the values of the offspring of a block's places, after a pass of SBlockSums,
  // place by place in order: the block's sires are met as the places go by (the next block's
  // first sire, or the end mark n_, is never met); dams come too often and too irregularly for
  // that, and every place reads its sum as a dam through its number among the dams.
  struct SOffspring {
    SOffspring(const CBlupSystem& eq, int block);
    double Sum(int i) {
      // A place that is no dam's reads the sum of the unknown dam, which stays 0.
      double s = FamSum[AsDam[i]];
      if (SirePlace[Sire] == i) {
        for (int t = SlotStart[Sire]; t < SlotStart[Sire + 1]; ++t) s += SlotSum[SireSlots[t]];
        ++Sire;
      }
      return s;
    }
    const double* FamSum;
    const double* SlotSum;
    const int* SlotStart;
    const int* SireSlots;
    const int* AsDam;
    const int* SirePlace;
    int Sire;
  };
  // A block's dot products over its rows in the last pass that formed them: p.q in the product,
  // and r.z, z.z, p.p and x.x in the update.
  struct SBlockDots {
    double PQ, RZ, ZZ, PP, XX;
  };
  // The sum of one dot product over the blocks, in block order.
  double Total(double SBlockDots::*dot) const;

  int n_;
  bool limit_;
  CBlockPool pool_;
  // Every array of n (or n + 1) values, at staggered offsets.
  static std::shared_ptr<SBlupKeep> Reserve(std::shared_ptr<SBlupKeep> keep, int n);
  std::shared_ptr<SBlupKeep> keep_;
  template <class V>
  V* Get(int j) const {
    return keep_->Arrays->Get<V>(j);
  }
  int* pos_;  // place of entry i in the iteration's order (pos_[n_] = n_)
  // Set-up only: each entry's dam and sire (n_ when unknown), alpha, record and right-hand
  // side, in entry order;
  // and, of n + 1 values each, for ordering the equations: where each dam's list of offspring
  // starts in famMembers_ (then, in Link, the parents' numbers), the lists, and the entry at
  // each place.
  int *damOf_, *sireOf_;
  double *alphaOf_, *rhsOf_;
  unsigned char* recOf_;
  int *famStart_, *famMembers_, *entryAt_;
  // Per place in the iteration's order. The parents are places until Link(), n_ for an unknown
  // parent, and then numbers in sirePlace_ and damPlace_ (their sizes for an unknown parent).
  int *sire_, *dam_;
  double *alpha_, *diag_;
  unsigned char* hasRec_;
  double* famSum_;                 // per dam: the w of her offspring
  int* asDam_;                     // per place: its number among the dams, their count if none
  int* slotOf_;                    // the slot of place k's sire in its block
  int* sireSlotStart_;             // sire t's slots: slots_.OfSire[sireSlotStart_[t] .. [t+1]-1]
  SSireSlots slots_;               // each block's slots, and each sire's in block order
  std::vector<double> slotSum_;    // per slot: the w of the block's offspring of its sire
  double *x_, *r_, *p_, *q_, *w_, *z_;
  // The places of the sires and of the dams in order, each list ended by n_, and every parent's
  // z and p as the last update left them (0 at the parents' count, for an unknown parent): a
  // sire's offspring lie everywhere, and a dam's family far from her, and these small arrays
  // serve them from the caches, the dams' in the order in which their families come. Block b's
  // sires are blockSires_[b] .. [b+1]-1, its dams blockDams_[b] .. [b+1]-1.
  struct SParentZP {
    double Z, P;
  };
  std::vector<int> sirePlace_, blockSires_, damPlace_, blockDams_;
  std::vector<SParentZP> sireZP_, damZP_;
  std::vector<SBlockDots> blockDots_;
  int noIter_ = 0;
  double relErr_ = 0.0;
  bool converged_ = false;
};
