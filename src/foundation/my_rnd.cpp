// MT19937 core: state, seeding from a number, the 32-bit output and the uniform deviate.
#include "foundation/my_rnd.h"

#include <cstring>

#include "foundation/messages.h"

const char* const kMaintainerContact = "the Orvak maintainers";

const double CMyRnd::kLogGammaSeries[7] = {1.000000000190015,   76.18009172947146,
                                           -86.50532032941678,  24.01409824083091,
                                           -1.231739572450155,  0.001208650973866179,
                                           -5.395239384953e-06};

CMyRnd MyRnd;

CMyRnd::CMyRnd()
    : state_{},
      mag01_{0x0UL, 0x9908b0dfUL},
      index_(kNeverSeeded),
      gAa_(0.0), gAaa_(0.0), gS_(0.0), gS2_(0.0), gD_(0.0), gQ0_(0.0), gB_(0.0), gSi_(0.0),
      gC_(0.0),
      poissonCap_(2147483647.0),
      pOldMean_(-1.0), pSq_(0.0), pAlxm_(0.0), pG_(0.0),
      bNold_(-1),
      bPold_(-1.0), bPc_(0.0), bPlog_(0.0), bPclog_(0.0), bEn_(0.0), bOldg_(0.0) {}

void CMyRnd::init_genrand(unsigned long s) {
  state_[0] = s & 0xffffffffUL;
  for (int i = 1; i < kN; ++i) {
    state_[i] = (1812433253UL * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i) & 0xffffffffUL;
  }
  index_ = kN;
}

void CMyRnd::init_by_array(const unsigned long* key, int length) {
  init_genrand(19650218UL);
  int i = 1, j = 0;
  for (int k = kN > length ? kN : length; k > 0; --k) {
    state_[i] = ((state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525UL)) + key[j] + j) &
                0xffffffffUL;
    if (++i >= kN) {
      state_[0] = state_[kN - 1];
      i = 1;
    }
    if (++j >= length) j = 0;
  }
  for (int k = kN - 1; k > 0; --k) {
    state_[i] = ((state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941UL)) - i) &
                0xffffffffUL;
    if (++i >= kN) {
      state_[0] = state_[kN - 1];
      i = 1;
    }
  }
  state_[0] = 0x80000000UL;  // the top bit alone: the state is never all zero
  index_ = kN;
}

void CMyRnd::SetState(const unsigned long* words) {
  for (int i = 0; i < kN; ++i) state_[i] = words[i] & 0xffffffffUL;
  index_ = kN;
}

void CMyRnd::GetState(unsigned long* words) const { std::memcpy(words, state_, sizeof state_); }

uint32_t CMyRnd::RandUInt32() {
  constexpr int kM = 397;
  constexpr unsigned long kUpper = 0x80000000UL, kLower = 0x7fffffffUL;
  if (index_ >= kN) {
    if (index_ == kNeverSeeded) {
      Abort("Uninitialize seed for random number generator!\nPlease report the error to %s\n",
            kMaintainerContact);
    }
    int k = 0;
    unsigned long y;
    for (; k < kN - kM; ++k) {
      y = (state_[k] & kUpper) | (state_[k + 1] & kLower);
      state_[k] = state_[k + kM] ^ (y >> 1) ^ mag01_[y & 0x1UL];
    }
    for (; k < kN - 1; ++k) {
      y = (state_[k] & kUpper) | (state_[k + 1] & kLower);
      state_[k] = state_[k + (kM - kN)] ^ (y >> 1) ^ mag01_[y & 0x1UL];
    }
    y = (state_[kN - 1] & kUpper) | (state_[0] & kLower);
    state_[kN - 1] = state_[kM - 1] ^ (y >> 1) ^ mag01_[y & 0x1UL];
    index_ = 0;
  }
  unsigned long y = state_[index_++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680UL;
  y ^= (y << 15) & 0xefc60000UL;
  y ^= (y >> 18);
  return static_cast<uint32_t>(y & 0xffffffffUL);
}

double CMyRnd::genrand_real2() { return RandUInt32() * (1.0 / 4294967296.0); }
