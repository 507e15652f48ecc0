#pragma once
// The random-number generator: a 32-bit Mersenne Twister (MT19937) with the deviates the
// simulation needs. MyRnd is the one program-wide instance and belongs to the main thread; every
// worker seeds its own CMyRnd per element. The run's seed (a seed file, or the clock) is taken
// by CRunSeed (system/run_seed.h).
#include <cstdint>

class CMyRnd {
 public:
  static constexpr int kN = 624;
  static constexpr int kNeverSeeded = 625;

  CMyRnd();
  CMyRnd(const CMyRnd&) = delete;
  CMyRnd& operator=(const CMyRnd&) = delete;

  // Seeds the state from the low 32 bits of s; the next draw starts a fresh block.
  void init_genrand(unsigned long s);
  // Seeds the state from `length` (at least 1) words of 32 bits, as the published MT19937
  // init_by_array does; the next draw starts a fresh block.
  void init_by_array(const unsigned long* key, int length);
  // Seeds gens[k] from seeds[k] for every k < kLanes (gens an array of kLanes generators),
  // each exactly as init_genrand would. The seeding is a chain of 623 dependent
  // multiplications, bound by their latency; the chains of kLanes seeds run side by side.
  static constexpr int kLanes = 8;
  static void init_genrand_lanes(CMyRnd* gens, const uint32_t* seeds);
  uint32_t RandUInt32();
  // Uniform on [0, 1): the next output times 2^-32.
  double genrand_real2();
  double NormalRnd();
  int PoissRnd(double mean);
  int BinomialRnd(double p, int n);
  double GRand(double a);

  // Sets the state from 624 words (each must fit 32 bits) as a seed file would.
  void SetState(const unsigned long* words);
  // Copies the 624 words of the state into `words`: after seeding, the words of a seed file
  // that SetState turns into this same generator.
  void GetState(unsigned long* words) const;

 private:
  double LogGamma(double x) const;

  unsigned long state_[kN];
  unsigned long mag01_[2];
  int index_;

  // gamma: the constants that depend on the last shape only
  double gAa_, gAaa_, gS_, gS2_, gD_, gQ0_, gB_, gSi_, gC_;

  static const double kLogGammaSeries[7];
  double poissonCap_;
  // Poisson: last mean and the values derived from it
  double pOldMean_, pSq_, pAlxm_, pG_;
  // binomial: last number of trials, last probability and the values derived from them
  int bNold_;
  double bPold_, bPc_, bPlog_, bPclog_, bEn_, bOldg_;
};

extern CMyRnd MyRnd;

// Text that internal-error messages name as the place to report to.
extern const char* const kMaintainerContact;
