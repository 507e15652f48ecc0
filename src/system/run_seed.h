#pragma once
// The run's seed: read from a user seed file, or drawn from the clock under the lock file
// "seed.lck" of the working directory and recorded in "seed.prv" there. RunSeed is the one
// program-wide instance; it seeds MyRnd (foundation/my_rnd.h).
#include <cstdio>
#include <string>

#include "foundation/my_rnd.h"

class CRunSeed {
 public:
  CRunSeed();
  ~CRunSeed();
  CRunSeed(const CRunSeed&) = delete;
  CRunSeed& operator=(const CRunSeed&) = delete;

  // Reads and checks the user seed file named by SeedFileName (which must be a regular file),
  // keeping the state for InitSeed. Does nothing when seeding from the time.
  void ReadUserSeed();
  // Takes the seed InitSeed will use: reads the user seed file, or draws the clock seed under the
  // lock file "seed.lck" and records it in "seed.prv". The run driver calls it before the output
  // folder is cleared, so that a seed that cannot be had stops the run while the folder is as it
  // was, and so that a run may be seeded from a backup that lies in its own output folder. Its
  // messages other than the stops wait for InitSeed.
  void PrepareSeed();
  // Seeds `rnd` from the seed taken by PrepareSeed (taken now when it was not), prints where it
  // came from, and copies the state into SavedState.
  void InitSeed(CMyRnd& rnd);
  // True when the seed comes from the clock (no seed file given), recorded in "seed.prv" under
  // the lock "seed.lck" of the working directory.
  bool SeedsFromClock() const;

  unsigned long SavedState[CMyRnd::kN];
  char SeedFileName[501];
  // How long a clock-seeded run waits for the lock "seed.lck" that other runs in the working
  // directory hold, each for a few milliseconds, before it stops.
  double LockWaitSeconds;

 private:
  // Lets go of the lock file (which stays where it is).
  void ReleaseLock();
  // One attempt at the lock; false while another run holds it. True also where the file system
  // offers no lock (lockProblem_ says why). Stops the run when the lock file cannot be opened or
  // the lock is refused for another reason.
  bool TryLock();
  void SeedFromTime();
  // Replaces "seed.prv" with the seed, whole or not at all.
  void RecordPreviousSeed();
  friend void ReleaseSeedLockAtExit();

  int lockFd_;  // the locked "seed.lck" while seeding from the time; -1 otherwise
  bool seedTaken_;
  unsigned long seedState_[CMyRnd::kN];
  // Why "seed.prv" could not be written and "seed.lck" not locked; empty when they were.
  std::string prevSeedError_, lockProblem_;
};

extern CRunSeed RunSeed;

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
