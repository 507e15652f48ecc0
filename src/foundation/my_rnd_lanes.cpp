// MT19937 seeding of several generators at once.
#include "foundation/my_rnd.h"

void CMyRnd::init_genrand_lanes(CMyRnd* gens, const uint32_t* seeds) {
  static_assert(kLanes == 8, "one named chain a lane");
  constexpr uint32_t kMul = 1812433253u;
  // Eight named chains in 32-bit arithmetic (the low 32 bits of init_genrand's recurrence): the
  // processor overlaps their multiplications, and no chain goes through memory. The states are
  // reached from one base at fixed offsets, which leaves the registers to the chains.
  uint32_t x0 = seeds[0], x1 = seeds[1], x2 = seeds[2], x3 = seeds[3];
  uint32_t x4 = seeds[4], x5 = seeds[5], x6 = seeds[6], x7 = seeds[7];
  for (uint32_t i = 0; i < static_cast<uint32_t>(kN); ++i) {
    if (i > 0) {
      x0 = kMul * (x0 ^ (x0 >> 30)) + i;
      x1 = kMul * (x1 ^ (x1 >> 30)) + i;
      x2 = kMul * (x2 ^ (x2 >> 30)) + i;
      x3 = kMul * (x3 ^ (x3 >> 30)) + i;
      x4 = kMul * (x4 ^ (x4 >> 30)) + i;
      x5 = kMul * (x5 ^ (x5 >> 30)) + i;
      x6 = kMul * (x6 ^ (x6 >> 30)) + i;
      x7 = kMul * (x7 ^ (x7 >> 30)) + i;
    }
    gens[0].state_[i] = x0;
    gens[1].state_[i] = x1;
    gens[2].state_[i] = x2;
    gens[3].state_[i] = x3;
    gens[4].state_[i] = x4;
    gens[5].state_[i] = x5;
    gens[6].state_[i] = x6;
    gens[7].state_[i] = x7;
  }
  for (int k = 0; k < kLanes; ++k) gens[k].index_ = kN;
}
