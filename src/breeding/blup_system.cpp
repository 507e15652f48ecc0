// Set-up and preconditioned conjugate-gradient iteration of the BLUP equations: three passes
// over the equations per iteration, each on the worker pool.
#include "breeding/blup_system.h"

#include <algorithm>
#include <cmath>

#include "breeding/blup_tables.h"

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
  kDamOf, kSireOf, kAlphaOf, kRhsOf, kRecOf, kFamStart, kFamMembers, kEntryAt,
  kArrays
};

std::vector<std::size_t> ArrayBytes(std::size_t n) {
  std::vector<std::size_t> b(kArrays, n * sizeof(double));
  for (int j : {kSire, kDam, kAsDam, kSlotOf, kDamOf, kSireOf}) b[j] = n * sizeof(int);
  for (int j : {kPos, kSireSlotStart, kFamStart, kFamMembers, kEntryAt})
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
      sireOf_(Get<int>(kSireOf)), alphaOf_(Get<double>(kAlphaOf)), rhsOf_(Get<double>(kRhsOf)),
      recOf_(Get<unsigned char>(kRecOf)),
      famStart_(Get<int>(kFamStart)), famMembers_(Get<int>(kFamMembers)),
      entryAt_(Get<int>(kEntryAt)),
      sire_(Get<int>(kSire)), dam_(Get<int>(kDam)),
      alpha_(Get<double>(kAlpha)), diag_(Get<double>(kDiag)),
      hasRec_(Get<unsigned char>(kHasRec)), famSum_(Get<double>(kFamSum)), asDam_(Get<int>(kAsDam)),
      slotOf_(Get<int>(kSlotOf)), sireSlotStart_(Get<int>(kSireSlotStart)),
      x_(Get<double>(kX)), r_(Get<double>(kR)), p_(Get<double>(kP)),
      q_(Get<double>(kQ)), w_(Get<double>(kW)), z_(Get<double>(kZ)),
      blockDots_(static_cast<std::size_t>(pool_.NoBlocks())) {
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
  int* famStart = famStart_;
  int* fam = famMembers_;
  int* order = entryAt_;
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

void CBlupSystem::PlaceRows() {
  OrderByDams();
  // Row by row in the iteration's order, so that each worker writes its rows side by side.
  const int* order = entryAt_;
  pool_.Run([&](int, int first, int last) {
    for (int k = first; k < last; ++k) {
      const int i = order[k];
      sire_[k] = pos_[sireOf_[i]];
      dam_[k] = pos_[damOf_[i]];
      alpha_[k] = alphaOf_[i];
      hasRec_[k] = recOf_[i];
      // At the limit x starts at the records, which stay fixed, and the first product is
      // with x.
      const double x = limit_ && recOf_[i] ? rhsOf_[i] : 0.0;
      x_[k] = x;
      r_[k] = rhsOf_[i];
      z_[k] = x;
      p_[k] = 0.0;
    }
  });
}

void CBlupSystem::Link() {
  const int n = n_;
  // From here on every row names its parents by their numbers among the dams and among the
  // sires, in the iteration's order. The families lie in the order of their dams.
  int* number = famStart_;  // free once the equations are ordered
  damPlace_ = NumberParents(dam_, n, number, pool_);
  const int dams = static_cast<int>(damPlace_.size());
  pool_.SetBlockStarts(FamilyBlockStarts(dam_, n, dams, pool_.BlockSize()));
  blockDots_.assign(static_cast<std::size_t>(pool_.NoBlocks()), SBlockDots{});
  sirePlace_ = NumberParents(sire_, n, number, pool_);
  const int sires = static_cast<int>(sirePlace_.size());
  blockDams_ = BlockFirsts(damPlace_, pool_, n);
  blockSires_ = BlockFirsts(sirePlace_, pool_, n);
  pool_.Run([&](int, int first, int last) { std::fill(asDam_ + first, asDam_ + last, dams); });
  for (int t = 0; t < dams; ++t) asDam_[damPlace_[t]] = t;
  damPlace_.push_back(n);
  sirePlace_.push_back(n);

  slots_ = MakeSireSlots(sire_, sires, pool_, slotOf_, sireSlotStart_);
  slotSum_.assign(static_cast<std::size_t>(slots_.Count()), 0.0);
  std::fill(famSum_, famSum_ + dams + 1, 0.0);
  SetDiagonal();

  sireZP_.assign(static_cast<std::size_t>(sires) + 1, SParentZP{0.0, 0.0});
  damZP_.assign(static_cast<std::size_t>(dams) + 1, SParentZP{0.0, 0.0});
  pool_.Run([&](int block, int, int) { KeepParents(block, z_, p_); });
}

void CBlupSystem::SetDiagonal() {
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
}

void CBlupSystem::KeepParents(int block, const double* z, const double* p) {
  for (int t = blockSires_[block]; t < blockSires_[block + 1]; ++t)
    sireZP_[t] = SParentZP{z[sirePlace_[t]], p[sirePlace_[t]]};
  for (int t = blockDams_[block]; t < blockDams_[block + 1]; ++t)
    damZP_[t] = SParentZP{z[damPlace_[t]], p[damPlace_[t]]};
}

CBlupSystem::SBlockSums::SBlockSums(CBlupSystem& eq, int block)
    : FamSum(eq.famSum_), SlotSum(eq.slotSum_.data()), Dam(eq.dam_), SlotOf(eq.slotOf_),
      Unknown(static_cast<int>(eq.damPlace_.size()) - 1) {
  std::fill(SlotSum + eq.slots_.BlockBase[block], SlotSum + eq.slots_.BlockBase[block + 1], 0.0);
}

CBlupSystem::SOffspring::SOffspring(const CBlupSystem& eq, int block)
    : FamSum(eq.famSum_), SlotSum(eq.slotSum_.data()), SlotStart(eq.sireSlotStart_),
      SireSlots(eq.slots_.OfSire.data()), AsDam(eq.asDam_), SirePlace(eq.sirePlace_.data()),
      Sire(eq.blockSires_[block]) {}

void CBlupSystem::Direction(const double beta) {
  const double* z = z_;
  double* pRow = p_;
  const SParentZP* sireZP = sireZP_.data();
  const SParentZP* damZP = damZP_.data();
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
    blockDots_[block].PQ = pq;
  });
  return Total(&SBlockDots::PQ);
}

double CBlupSystem::Total(double SBlockDots::*dot) const {
  double s = 0.0;
  for (const SBlockDots& b : blockDots_) s += b.*dot;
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
    blockDots_[block].RZ = rz;
    blockDots_[block].ZZ = zz;
  });
  double rho = Total(&SBlockDots::RZ);
  const double z0 = std::sqrt(Total(&SBlockDots::ZZ));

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
      SBlockDots& dots = blockDots_[block];
      dots.RZ = rz;
      dots.ZZ = zz;
      dots.PP = pp;
      dots.XX = xx;
    });
    rho = Total(&SBlockDots::RZ);
    zNorm = std::sqrt(Total(&SBlockDots::ZZ));
    const double change = std::fabs(zPrev - zNorm);
    if (change > 1e-14 * zNorm) {
      // Distance of x from the solution estimated from the rate at which |z| falls.
      const double err = std::fabs(a) * (zNorm / change) * std::sqrt(Total(&SBlockDots::PP));
      const double xNorm = std::sqrt(Total(&SBlockDots::XX));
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
