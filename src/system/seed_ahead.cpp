#include "system/seed_ahead.h"

#include "system/work_queue.h"

CSeedAhead::CSeedAhead() : gens_(new CMyRnd[kLanes]), laneSeed_{}, laneElement_{} {}

CMyRnd& CSeedAhead::For(const CSeedTable& seeds, unsigned long e, unsigned long end) {
  // The next lane serves when it was seeded for this element with this element's seed (a pool
  // kept over several passes draws new seeds for the same elements).
  if (next_ < ready_ && laneElement_[next_] == e && laneSeed_[next_] == seeds[e])
    return gens_[next_++];
  const unsigned long n = end > e ? end - e : 1;
  if (n == 1) {
    // A lone element: one chain costs less than eight.
    next_ = ready_ = 0;
    gens_[0].init_genrand(seeds[e]);
    return gens_[0];
  }
  ready_ = n < static_cast<unsigned long>(kLanes) ? static_cast<int>(n) : kLanes;
  for (int k = 0; k < kLanes; ++k) {
    // Lanes past the item's end repeat its last seed; they are never handed out.
    const unsigned long el = e + static_cast<unsigned long>(k < ready_ ? k : ready_ - 1);
    laneElement_[k] = el;
    laneSeed_[k] = seeds[el];
  }
  CMyRnd::init_genrand_lanes(gens_.get(), laneSeed_);
  next_ = 1;
  return gens_[0];
}
