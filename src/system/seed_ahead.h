#pragma once
// A worker's generators for its elements, seeded a few elements ahead. A body that reseeds
// before every element asks for element e's generator, then e + 1's, and so on through its
// item; the generators of the next CMyRnd::kLanes elements of the item are seeded in one go
// (CMyRnd::init_genrand_lanes), which costs far less than seeding them one at a time. Each
// generator handed out is in exactly the state init_genrand(seed of e) gives.
#include <cstdint>
#include <memory>

#include "foundation/my_rnd.h"

class CSeedTable;

class CSeedAhead {
 public:
  CSeedAhead();
  CSeedAhead(const CSeedAhead&) = delete;
  CSeedAhead& operator=(const CSeedAhead&) = delete;

  // The generator of element e, freshly seeded from seeds[e]; elements up to end - 1 may be
  // seeded ahead. Valid until the next call.
  CMyRnd& For(const CSeedTable& seeds, unsigned long e, unsigned long end);

 private:
  static constexpr int kLanes = CMyRnd::kLanes;
  std::unique_ptr<CMyRnd[]> gens_;
  uint32_t laneSeed_[kLanes];
  unsigned long laneElement_[kLanes];
  int next_ = 0;   // next lane to hand out
  int ready_ = 0;  // lanes seeded for the current window
};
