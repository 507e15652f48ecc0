// Set-up and preconditioned conjugate-gradient iteration of the BLUP equations: three passes
// over the equations per iteration, each on the worker pool.
#include "breeding/blup_system.h"

#include <algorithm>
#include <cmath>

namespace {

// r / M_ii; an entry held fixed has M_ii = 0 and never moves.
inline double Precondition(double r, double d) { return d != 0.0 ? r / d : 0.0; }

}  // namespace

namespace {

// The working arrays, in the order of their places in memory: those of the iteration, then
// those of the set-up alone.
enum EArray {
  kPos, kSire, kDam, kAlpha, kDiag, kHasRec, kFamSum, kAsDam, kSlotOf, kSireSlotStart, kX, kR, kP,
  kQ, kW, kZ,
  kDamOf, kSireOf, kAlphaOf, kRecOf, kScratch0, kScratch1, kScratch2,
  kArrays
};

std::vector<std::size_t> ArrayBytes(std::size_t n) {
  std::vector<std::size_t> b(kArrays, n * sizeof(double));
  for (int j : {kSire, kDam, kAsDam, kSlotOf, kDamOf, kSireOf}) b[j] = n * sizeof(int);
  for (int j : {kPos, kSireSlotStart, kScratch0, kScratch1, kScratch2})
    b[j] = (n + 1) * sizeof(int);
  for (int j : {kFamSum, kZ, kP}) b[j] = (n + 1) * sizeof(double);
  b[kHasRec] = b[kRecOf] = n;
  return b;
}

}  // namespace

std::shared_ptr<SBlupKeep> CBlupSystem::Reserve(std::shared_ptr<SBlupKeep> keep, int n) {
  // Kept arrays leave room for the equations that the caller expects, or for a quarter more: the
  // pedigree of a programme grows from one evaluation to the next.
  const std::size_t room =
      keep ? std::max(keep->Room, static_cast<std::size_t>(n) + n / 4) : n;
  if (!keep) keep = std::make_shared<SBlupKeep>();
  if (!keep->Arrays || keep->Capacity < static_cast<std::size_t>(n)) {
    keep->Arrays.reset();
    keep->Arrays = std::make_unique<CStaggeredArrays>(ArrayBytes(room));
    keep->Capacity = room;
  }
  return keep;
}

CBlupSystem::CBlupSystem(int n, int threads, bool limit, int block, int minPerWorker,
                         std::shared_ptr<SBlupKeep> keep)
    : n_(n), limit_(limit), pool_(n, threads, block, minPerWorker),
      keep_(Reserve(std::move(keep), n)), pos_(Get<int>(kPos)), damOf_(Get<int>(kDamOf)),
      sireOf_(Get<int>(kSireOf)), alphaOf_(Get<double>(kAlphaOf)),
      recOf_(Get<unsigned char>(kRecOf)),
      scratch_{Get<int>(kScratch0), Get<int>(kScratch1), Get<int>(kScratch2)},
      sire_(Get<int>(kSire)), dam_(Get<int>(kDam)),
      alpha_(Get<double>(kAlpha)), diag_(Get<double>(kDiag)),
      hasRec_(Get<unsigned char>(kHasRec)), famSum_(Get<double>(kFamSum)), asDam_(Get<int>(kAsDam)),
      slotOf_(Get<int>(kSlotOf)), sireSlotStart_(Get<int>(kSireSlotStart)),
      x_(Get<double>(kX)), r_(Get<double>(kR)), p_(Get<double>(kP)),
      q_(Get<double>(kQ)), w_(Get<double>(kW)), z_(Get<double>(kZ)),
      partial_(static_cast<std::size_t>(pool_.NoBlocks()) * kSums, 0.0) {
  z_[n] = p_[n] = 0.0;
}

std::vector<const void*> CBlupSystem::WorkingArrays() const {
  std::vector<const void*> a;
  for (int j = 0; j < kDamOf; ++j) a.push_back(Get<char>(j));
  return a;
}

void CBlupSystem::OrderByDams() {
  const int n = n_;
  // The offspring of every dam, in entry order: the counts summed up to the end of every
  // dam's list, which is then filled from its end. The loops jump about these arrays at
  // random and run on one thread: each asks for the line it will need some rows ahead.
  constexpr int kAhead = 16;
  int* famStart = scratch_[0];
  int* fam = scratch_[1];
  int* order = scratch_[2];
  std::fill(famStart, famStart + n + 1, 0);
  const int* damOf = damOf_;
  for (int i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&famStart[damOf[i + kAhead]], 1);
    if (damOf[i] < n) ++famStart[damOf[i]];
  }
  for (int i = 0; i < n; ++i) famStart[i + 1] += famStart[i];
  for (int i = n - 1; i >= 0; --i) {
    if (i >= kAhead) __builtin_prefetch(&famStart[damOf[i - kAhead]], 1);
    if (damOf[i] < n) fam[--famStart[damOf[i]]] = i;
  }
  // The animals without a known dam in entry order, then, in the order so far, every animal's
  // offspring as a dam. Each dam has her place before her offspring get theirs, so all get one.
  pos_[n] = n;
  int tail = 0;
  for (int i = 0; i < n; ++i)
    if (damOf[i] == n) order[tail++] = i;
  for (int head = 0; head < tail; ++head) {
    if (head + kAhead < tail) __builtin_prefetch(&famStart[order[head + kAhead]]);
    const int o = order[head];
    for (int k = famStart[o]; k < famStart[o + 1]; ++k) order[tail++] = fam[k];
  }
  int* pos = pos_;
  pool_.Run([&](int, int first, int last) {
    for (int k = first; k < last; ++k) pos[order[k]] = k;
  });
}

void CBlupSystem::PlaceRows(const double* rhs) {
  OrderByDams();
  // Row by row in the iteration's order, so that each worker writes its rows side by side.
  const int* order = scratch_[2];
  pool_.Run([&](int, int first, int last) {
    for (int k = first; k < last; ++k) {
      const int i = order[k];
      sire_[k] = pos_[sireOf_[i]];
      dam_[k] = pos_[damOf_[i]];
      alpha_[k] = alphaOf_[i];
      hasRec_[k] = recOf_[i];
      // At the limit x starts at the records, which stay fixed, and the first product is
      // with x.
      const double x = limit_ && recOf_[i] ? rhs[i] : 0.0;
      x_[k] = x;
      r_[k] = rhs[i];
      z_[k] = x;
      p_[k] = 0.0;
    }
  });
}

namespace {

// The places that occur in parent[0 .. n-1] (n for none), in order; turns every entry of parent
// into its number among them, and n into their count. `number` holds n + 1 values.
std::vector<int> NumberParents(int* parent, int n, int* number, CBlockPool& pool) {
  std::fill(number, number + n + 1, 0);
  for (int k = 0; k < n; ++k) number[parent[k]] = 1;
  std::vector<int> places;
  for (int k = 0; k < n; ++k) {
    const bool is = number[k] != 0;
    number[k] = static_cast<int>(places.size());
    if (is) places.push_back(k);
  }
  number[n] = static_cast<int>(places.size());
  pool.Run([&](int, int first, int last) {
    for (int k = first; k < last; ++k) parent[k] = number[parent[k]];
  });
  return places;
}

// Per block, the first of the given places (in order) at or after the block's start.
std::vector<int> BlockFirsts(const std::vector<int>& places, const CBlockPool& pool, int n) {
  std::vector<int> firsts(static_cast<std::size_t>(pool.NoBlocks()) + 1);
  for (int b = 0; b <= pool.NoBlocks(); ++b) {
    const int start = b < pool.NoBlocks() ? pool.BlockStart(b) : n;
    firsts[b] = static_cast<int>(std::lower_bound(places.begin(), places.end(), start) -
                                 places.begin());
  }
  return firsts;
}

}  // namespace

void CBlupSystem::Link() {
  const int n = n_;
  // From here on every row names its parents by their numbers among the dams and among the
  // sires, in the iteration's order. The families lie in the order of their dams.
  damPlace_ = NumberParents(dam_, n, scratch_[0], pool_);
  const int dams = static_cast<int>(damPlace_.size());
  // Blocks of at least the pool's size, each ending where a family ends, so that every
  // family's sum is formed by one block.
  {
    std::vector<int> starts{0};
    for (int k = 1; k < n; ++k)
      if (k - starts.back() >= pool_.BlockSize() && (dam_[k] == dams || dam_[k] != dam_[k - 1]))
        starts.push_back(k);
    if (n == 0) starts.clear();
    pool_.SetBlockStarts(starts);
    partial_.assign(static_cast<std::size_t>(pool_.NoBlocks()) * kSums, 0.0);
  }
  sirePlace_ = NumberParents(sire_, n, scratch_[0], pool_);
  const int sires = static_cast<int>(sirePlace_.size());
  blockDams_ = BlockFirsts(damPlace_, pool_, n);
  blockSires_ = BlockFirsts(sirePlace_, pool_, n);
  pool_.Run([&](int, int first, int last) { std::fill(asDam_ + first, asDam_ + last, dams); });
  for (int t = 0; t < dams; ++t) asDam_[damPlace_[t]] = t;
  damPlace_.push_back(n);
  sirePlace_.push_back(n);

  // Slots: one per block and sire of its rows, and one per block for its rows without a sire.
  // Each block numbers its sires on its own, in order of first appearance, through a small table
  // of its own sires, and its slots lie side by side after those of the blocks before it: a
  // block clears its own slots and adds every row to one of them, without a branch and without
  // writing next to another block's slots. Each sire lists his slots in block order.
  const int blocks = pool_.NoBlocks();
  slotBase_.assign(static_cast<std::size_t>(blocks) + 1, 0);
  {
    std::vector<std::vector<int>> blockSires(blocks);  // the sires of block b, by local slot
    pool_.Run([&](int block, int first, int last) {
      std::size_t size = 16;
      while (size < 2 * static_cast<std::size_t>(last - first)) size *= 2;
      std::vector<int> table(size, -1);  // local slots, open addressing on the sire
      std::vector<int>& own = blockSires[block];
      for (int k = first; k < last; ++k) {
        const int s = sire_[k];
        if (s == sires) {
          slotOf_[k] = -1;
          continue;
        }
        std::size_t h = (static_cast<std::size_t>(s) * 0x9E3779B1u) & (size - 1);
        while (table[h] >= 0 && own[table[h]] != s) h = (h + 1) & (size - 1);
        if (table[h] < 0) {
          table[h] = static_cast<int>(own.size());
          own.push_back(s);
        }
        slotOf_[k] = table[h];
      }
    });
    std::vector<int> sireOf;  // per slot; `sires` for a block's slot of rows without a sire
    for (int b = 0; b < blocks; ++b) {
      slotBase_[b] = static_cast<int>(sireOf.size());
      sireOf.insert(sireOf.end(), blockSires[b].begin(), blockSires[b].end());
      sireOf.push_back(sires);
    }
    const int slots = static_cast<int>(sireOf.size());
    slotBase_[blocks] = slots;
    pool_.Run([&](int block, int first, int last) {
      const int base = slotBase_[block];
      const int none = base + static_cast<int>(blockSires[block].size());
      for (int k = first; k < last; ++k) slotOf_[k] = slotOf_[k] < 0 ? none : base + slotOf_[k];
    });
    // Each sire's slots in block order: the counts summed up to the start of every sire's list,
    // which is then filled from its start.
    std::fill(sireSlotStart_, sireSlotStart_ + sires + 1, 0);
    for (int t = 0; t < slots; ++t)
      if (sireOf[t] < sires) ++sireSlotStart_[sireOf[t] + 1];
    for (int k = 0; k < sires; ++k) sireSlotStart_[k + 1] += sireSlotStart_[k];
    sireSlots_.resize(sireSlotStart_[sires]);
    {
      std::vector<int> next(sireSlotStart_, sireSlotStart_ + sires);
      for (int t = 0; t < slots; ++t)
        if (sireOf[t] < sires) sireSlots_[next[sireOf[t]]++] = t;
    }
    slotSum_.assign(slots, 0.0);
  }
  std::fill(famSum_, famSum_ + dams + 1, 0.0);

  // M_ii: the offspring's alpha / 4, then the animal's own alpha and its record. At the limit
  // a recorded animal is held fixed by M_ii = 0.
  const double* alpha = alpha_;
  pool_.Run([&](int block, int first, int last) {
    SBlockSums sums(*this, block);
    for (int i = first; i < last; ++i) sums.Add(i, alpha[i] / 4.0);
  });
  pool_.Run([&](int block, int first, int last) {
    SOffspring offspring(*this, block);
    for (int i = first; i < last; ++i) {
      const double d = offspring.Sum(i) + (alpha_[i] + (hasRec_[i] && !limit_ ? 1.0 : 0.0));
      diag_[i] = limit_ && hasRec_[i] ? 0.0 : d;
    }
  });

  sireZP_.assign(static_cast<std::size_t>(sires) + 1, SZP{0.0, 0.0});
  damZP_.assign(static_cast<std::size_t>(dams) + 1, SZP{0.0, 0.0});
  pool_.Run([&](int block, int, int) { KeepParents(block, z_, p_); });
}

void CBlupSystem::KeepParents(int block, const double* z, const double* p) {
  for (int t = blockSires_[block]; t < blockSires_[block + 1]; ++t)
    sireZP_[t] = SZP{z[sirePlace_[t]], p[sirePlace_[t]]};
  for (int t = blockDams_[block]; t < blockDams_[block + 1]; ++t)
    damZP_[t] = SZP{z[damPlace_[t]], p[damPlace_[t]]};
}

CBlupSystem::SBlockSums::SBlockSums(CBlupSystem& eq, int block)
    : FamSum(eq.famSum_), SlotSum(eq.slotSum_.data()), Dam(eq.dam_), SlotOf(eq.slotOf_),
      Unknown(static_cast<int>(eq.damPlace_.size()) - 1) {
  std::fill(SlotSum + eq.slotBase_[block], SlotSum + eq.slotBase_[block + 1], 0.0);
}

CBlupSystem::SOffspring::SOffspring(const CBlupSystem& eq, int block)
    : FamSum(eq.famSum_), SlotSum(eq.slotSum_.data()), SlotStart(eq.sireSlotStart_),
      SireSlots(eq.sireSlots_.data()), AsDam(eq.asDam_), SirePlace(eq.sirePlace_.data()),
      Sire(eq.blockSires_[block]) {}

void CBlupSystem::Direction(const double beta) {
  const double* z = z_;
  double* pRow = p_;
  const SZP* sireZP = sireZP_.data();
  const SZP* damZP = damZP_.data();
  const int* sire = sire_;
  const int* dam = dam_;
  const double* alpha = alpha_;
  double* w = w_;
  pool_.Run([&, beta](int block, int first, int last) {
    SBlockSums sums(*this, block);
    for (int i = first; i < last; ++i) {
      const double p = z[i] + beta * pRow[i];
      pRow[i] = p;
      const int s = sire[i], d = dam[i];
      const double ps = sireZP[s].Z + beta * sireZP[s].P;
      const double pd = damZP[d].Z + beta * damZP[d].P;
      const double wi = alpha[i] * (p - 0.5 * (ps + pd));
      w[i] = wi;
      sums.Add(i, wi);
    }
  });
}

double CBlupSystem::Product(const double* p) {
  const unsigned char* hasRec = hasRec_;
  const double* w = w_;
  double* q = q_;
  const bool records = !limit_;
  pool_.Run([&](int block, int first, int last) {
    SOffspring offspring(*this, block);
    double pq = 0.0;
    for (int i = first; i < last; ++i) {
      double qi = w[i] - 0.5 * offspring.Sum(i);
      if (records && hasRec[i]) qi += p[i];
      q[i] = qi;
      pq += p[i] * qi;
    }
    partial_[block * kSums] = pq;
  });
  return Sum(0);
}

double CBlupSystem::Sum(int k) const {
  double s = 0.0;
  for (int b = 0; b < pool_.NoBlocks(); ++b) s += partial_[b * kSums + k];
  return s;
}

void CBlupSystem::Solve(double tol) {
  const int n = n_;
  Link();
  double* x = x_;
  double* r = r_;
  double* z = z_;
  const double* diag = diag_;
  const double* q = q_;

  if (limit_) {
    // The residual of the free entries is -(A^-1 x)_U for x at the records. A fixed entry's
    // diagonal 0 keeps its z, and so its search direction and its solution, where they are.
    Direction(0.0);
    Product(p_);
    pool_.Run([&](int, int first, int last) {
      for (int i = first; i < last; ++i) r[i] = diag[i] != 0.0 ? -q[i] : 0.0;
    });
  }
  // z0 = r / M, p0 = 0 and the first rho = r.z.
  double* p = p_;
  pool_.Run([&](int block, int first, int last) {
    double rz = 0.0, zz = 0.0;
    for (int i = first; i < last; ++i) {
      const double zi = Precondition(r[i], diag[i]);
      z[i] = zi;
      p[i] = 0.0;  // read as the last p by the first step
      rz += r[i] * zi;
      zz += zi * zi;
    }
    KeepParents(block, z, p);
    partial_[block * kSums] = rz;
    partial_[block * kSums + 1] = zz;
  });
  double rho = Sum(0);
  const double z0 = std::sqrt(Sum(1));

  double rhoOld = 0.0, zPrev = z0, zNorm = z0;
  converged_ = false;
  if (z0 == 0.0) {
    // Nothing to solve (no equations, every right-hand side 0, or, at lambda 0, no animal
    // without a record left): the start solves them exactly, and a step would divide 0 by 0.
    noIter_ = 0;
    relErr_ = 0.0;
    converged_ = true;
  }
  for (int k = 1; k <= n && !converged_; ++k) {
    const double beta = k > 1 ? rho / rhoOld : 0.0;
    Direction(beta);
    const double a = rho / Product(p);
    rhoOld = rho;
    pool_.Run([&, a](int block, int first, int last) {
      double rz = 0.0, zz = 0.0, pp = 0.0, xx = 0.0;
      for (int i = first; i < last; ++i) {
        const double ri = r[i] - a * q[i];
        const double zi = Precondition(ri, diag[i]);
        const double xi = x[i] + a * p[i];
        r[i] = ri;
        z[i] = zi;
        x[i] = xi;
        rz += ri * zi;
        zz += zi * zi;
        pp += p[i] * p[i];
        xx += xi * xi;
      }
      KeepParents(block, z, p);
      double* s = &partial_[block * kSums];
      s[0] = rz;
      s[1] = zz;
      s[2] = pp;
      s[3] = xx;
    });
    rho = Sum(0);
    zNorm = std::sqrt(Sum(1));
    const double change = std::fabs(zPrev - zNorm);
    if (change > 1e-14 * zNorm) {
      // Distance of x from the solution estimated from the rate at which |z| falls.
      const double err = std::fabs(a) * (zNorm / change) * std::sqrt(Sum(2));
      const double xNorm = std::sqrt(Sum(3));
      if (0.5 * xNorm >= err && tol >= err / xNorm) {
        noIter_ = k;
        relErr_ = err / xNorm;
        converged_ = true;
        break;
      }
    }
    zPrev = zNorm;
  }
  if (!converged_) {
    noIter_ = n;
    relErr_ = zNorm / z0;
  }
}
