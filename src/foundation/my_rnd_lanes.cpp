// MT19937 seeding of several generators at once.
#include "foundation/my_rnd.h"

void CMyRnd::init_genrand_lanes(CMyRnd* const* gens, const uint32_t* seeds) {
  static_assert(kLanes == 8, "one named chain a lane");
  constexpr uint32_t kMul = 1812433253u;
  // Eight named chains in 32-bit arithmetic (the low 32 bits of init_genrand's recurrence): the
  // processor overlaps their multiplications, and no chain goes through memory.
  uint32_t x0 = seeds[0], x1 = seeds[1], x2 = seeds[2], x3 = seeds[3];
  uint32_t x4 = seeds[4], x5 = seeds[5], x6 = seeds[6], x7 = seeds[7];
  unsigned long* s0 = gens[0]->state_;
  unsigned long* s1 = gens[1]->state_;
  unsigned long* s2 = gens[2]->state_;
  unsigned long* s3 = gens[3]->state_;
  unsigned long* s4 = gens[4]->state_;
  unsigned long* s5 = gens[5]->state_;
  unsigned long* s6 = gens[6]->state_;
  unsigned long* s7 = gens[7]->state_;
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
    s0[i] = x0;
    s1[i] = x1;
    s2[i] = x2;
    s3[i] = x3;
    s4[i] = x4;
    s5[i] = x5;
    s6[i] = x6;
    s7[i] = x7;
  }
  for (int k = 0; k < kLanes; ++k) gens[k]->index_ = kN;
}
