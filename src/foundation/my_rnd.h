#pragma once
// The random-number generator: a 32-bit Mersenne Twister (MT19937) with the deviates the
// simulation needs and the seeding that makes runs repeatable. MyRnd is the one program-wide
// instance and belongs to the main thread; every worker seeds its own CMyRnd per element.
#include <cstdint>
#include <cstdio>
#include <string>

class CMyRnd {
 public:
  static constexpr int kN = 624;
  static constexpr int kNeverSeeded = 625;

  CMyRnd();
  ~CMyRnd();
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

  // Reads and checks the user seed file named by SeedFileName (which must be a regular file),
  // keeping the state for InitSeed. Does nothing when seeding from the time.
  void ReadUserSeed();
  // Takes the seed InitSeed will use: reads the user seed file, or draws the clock seed under the
  // lock file "seed.lck" and records it in "seed.prv". The run driver calls it before the output
  // folder is cleared, so that a seed that cannot be had stops the run while the folder is as it
  // was, and so that a run may be seeded from a backup that lies in its own output folder. Its
  // messages other than the stops wait for InitSeed.
  void PrepareSeed();
  // Seeds from the seed taken by PrepareSeed (taken now when it was not), prints where it came
  // from, and copies the state into SavedState.
  void InitSeed();
  // True when the seed comes from the clock (no seed file given), recorded in "seed.prv" under
  // the lock "seed.lck" of the working directory.
  bool SeedsFromClock() const;
  // Sets the state from 624 words (each must fit 32 bits) as a seed file would.
  void SetState(const unsigned long* words);

  unsigned long SavedState[kN];
  char SeedFileName[501];
  // How long a clock-seeded run waits for the lock "seed.lck" that other runs in the working
  // directory hold, each for a few milliseconds, before it stops.
  double LockWaitSeconds;

 private:
  double LogGamma(double x) const;
  // Lets go of the lock file (which stays where it is).
  void ReleaseLock();
  // One attempt at the lock; false while another run holds it. True also where the file system
  // offers no lock (lockProblem_ says why). Stops the run when the lock file cannot be opened or
  // the lock is refused for another reason.
  bool TryLock();
  // Seeds the state from the clock, the process id and the kernel's entropy.
  void SeedFromClock();
  void SeedFromTime();
  // Replaces "seed.prv" with the state, whole or not at all.
  void RecordPreviousSeed();
  friend void ReleaseSeedLockAtExit();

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

  int lockFd_;  // the locked "seed.lck" while seeding from the time; -1 otherwise
  bool seedTaken_;
  unsigned long seedState_[kN];
  // Why "seed.prv" could not be written and "seed.lck" not locked; empty when they were.
  std::string prevSeedError_, lockProblem_;
};

extern CMyRnd MyRnd;

// Layout shared by "seed.prv" and the backup "seed": a title line, then the 624 words as
// "%12lu", eight to a line.
void WriteSeedState(FILE* fp, const unsigned long* words);

// Parses a seed file's content: skips the first line, then takes 624 decimal words, which must
// end the file, followed by white space with a line end in it (white space between them is
// free). Returns false, with `*reason` (when given) telling why for a message, when fewer than
// 624 words are there, when one is not a plain decimal number up to 4294967295, when no line
// end follows the last word (the file may be cut inside it), when more follows the state, and
// when the state is degenerate (every bit MT19937 uses is zero).
bool ParseSeedState(FILE* fp, unsigned long* words, std::string* reason = nullptr);

// Whether `path` names the working directory's "seed.prv", under any name or path: the same
// file, or where there is none, the name "seed.prv" in the working directory.
bool NamesPreviousSeedFile(const char* path);

// Text that internal-error messages name as the place to report to.
extern const char* const kMaintainerContact;
