// Seeding of the main generator: from a user seed file, or from the time under the lock file
// "seed.lck" with "seed.prv" remembering the last time seed of this working directory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "foundation/checked_file.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/output_folder.h"

namespace {

const char* const kPrevSeedFile = "seed.prv";
const char* const kLockFile = "seed.lck";

// The generator that holds the lock, so that any exit (Abort included) removes it.
CMyRnd* LockHolder = nullptr;

// Short pause between attempts.
void Pause(int microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// Reads one white-space separated token into buf (at most cap-1 characters kept; a longer token
// is reported by a length of cap). Returns the token's length, 0 at the end of the file.
std::size_t ReadToken(FILE* fp, char* buf, std::size_t cap) {
  int c;
  do c = std::fgetc(fp);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  std::size_t len = 0;
  while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
    if (len + 1 < cap) buf[len] = static_cast<char>(c);
    ++len;
    c = std::fgetc(fp);
  }
  if (len >= cap) len = cap;
  buf[len < cap ? len : cap - 1] = '\0';
  return len;
}

}  // namespace

void ReleaseSeedLockAtExit() {
  if (LockHolder) LockHolder->ReleaseLock();
  LockHolder = nullptr;
}

void WriteSeedState(FILE* fp, const unsigned long* words) {
  std::fprintf(fp, "State vector for MT19937:\n");
  for (int i = 0; i < CMyRnd::kN; ++i) {
    std::fprintf(fp, "%12lu", words[i]);
    std::fputc((i + 1) % 8 == 0 ? '\n' : ' ', fp);
  }
}

bool ParseSeedState(FILE* fp, unsigned long* words) {
  int c;
  do c = std::fgetc(fp);
  while (c != EOF && c != '\n');
  char tok[16];
  for (int i = 0; i < CMyRnd::kN; ++i) {
    std::size_t len = ReadToken(fp, tok, sizeof tok);
    if (len == 0 || len > 10) return false;
    unsigned long v = 0;
    for (std::size_t k = 0; k < len; ++k) {
      if (tok[k] < '0' || tok[k] > '9') return false;
      v = v * 10 + static_cast<unsigned long>(tok[k] - '0');
    }
    if (v > 0xffffffffUL) return false;
    words[i] = v;
  }
  // MT19937 uses only the top bit of the first word and all bits of the others.
  if (words[0] & 0x80000000UL) return true;
  for (int i = 1; i < CMyRnd::kN; ++i)
    if (words[i]) return true;
  return false;
}

void CMyRnd::ReadUserSeed() {
  if (std::strcmp(SeedFileName, kPrevSeedFile) == 0) return;
  FILE* fp = OpenRegularFile(SeedFileName);
  if (!fp) {
    if (errno == 0)
      Abort("Could not open the seedfile [%s]; it is not a regular file.\n", SeedFileName);
    Abort("Could not open the seedfile [%s]; %s.\n", SeedFileName, std::strerror(errno));
  }
  bool ok = ParseSeedState(fp, seedState_);
  std::fclose(fp);
  if (!ok) Abort("Invalid seed number in [%s]\n", SeedFileName);
  seedTaken_ = true;
}

bool CMyRnd::SeedsFromClock() const { return std::strcmp(SeedFileName, kPrevSeedFile) == 0; }

void CMyRnd::PrepareSeed() {
  if (seedTaken_) return;
  if (std::strcmp(SeedFileName, kPrevSeedFile) != 0)
    ReadUserSeed();
  else
    SeedFromTime();
}

void CMyRnd::InitSeed() {
  PrepareSeed();
  SetState(seedState_);
  if (std::strcmp(SeedFileName, kPrevSeedFile) != 0) {
    Info("Seed for random number generator : %s\n", SeedFileName);
  } else {
    Info("Seed for random number generator : from current system time\n");
    if (!prevSeedError_.empty()) {
      Warn("%s - Couldn't open [%s] for writing; %s.\n", WarnTag, kPrevSeedFile,
           prevSeedError_.c_str());
      ++NoWarn;
    }
    if (!lockError_.empty()) {
      Warn("%s - Could not remove [%s]; %s.\n\n", WarnTag, kLockFile, lockError_.c_str());
      ++NoWarn;
    }
  }
  std::memcpy(SavedState, state_, sizeof SavedState);
  index_ = kN;
}

bool CMyRnd::TryLock() {
  int fd = open(kLockFile, O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) Abort("Could not open [%s]; %s\n", kLockFile, std::strerror(errno));
  struct stat held, now;
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    close(fd);
    Abort("Could not open [%s]; it is not a regular file\n", kLockFile);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK || err == EINTR) return false;
    Abort("Could not lock [%s]; %s\n", kLockFile, std::strerror(err));
  }
  // The run that held the lock removes the file before it lets go: a lock taken on a file that
  // is no longer "seed.lck" guards nothing, and the next attempt opens the new one.
  if (stat(kLockFile, &now) != 0 || now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
    close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

void CMyRnd::SeedFromTime() {
  // The lock is the kernel's (flock): it goes with its process, so a run that was killed leaves
  // at most an unlocked file, which the next run takes over. A run holds it for about a second
  // at most (the wait for the clock below), so a waiter waits while runs before it take their
  // seeds, and stops only when the lock stays taken for LockWaitSeconds.
  static bool registered = false;
  if (!registered) {
    std::atexit(ReleaseSeedLockAtExit);
    registered = true;
  }
  const auto giveUp = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(LockWaitSeconds));
  while (!TryLock()) {
    if (std::chrono::steady_clock::now() >= giveUp) {
      Warn("Seed file [%s] is apparently being used by another process in this directory.\n",
           kPrevSeedFile);
      Warn("If this is not true, remove [%s] and retry.\n", kLockFile);
      std::exit(1);
    }
    Pause(10000);
  }
  LockHolder = this;

  std::time_t now = std::time(nullptr);
  init_genrand(static_cast<unsigned long>(now));
  // A "seed.prv" that is not a regular file is neither read nor waited for.
  FILE* fp = OpenRegularFile(kPrevSeedFile);
  if (fp) {
    unsigned long prev[kN];
    bool ok = ParseSeedState(fp, prev);
    std::fclose(fp);
    // Never start from the same time seed as the previous run in this directory: wait for the
    // clock's next second.
    for (int tries = 0; ok && std::memcmp(prev, state_, sizeof prev) == 0; ++tries) {
      if (tries == 2) Abort("Failed to initialize seed for random number generator\n");
      for (int waited = 0; std::time(nullptr) == now && waited < 250; ++waited) Pause(10000);
      now = std::time(nullptr);
      init_genrand(static_cast<unsigned long>(now));
    }
  }
  std::memcpy(seedState_, state_, sizeof seedState_);
  seedTaken_ = true;

  // Written through a checked file: a "seed.prv" cut short (a full disk) would let the next
  // clock-seeded runs start from this same seed, so a failed write stops the run, before the
  // output folder is touched. A name that cannot be opened for writing is only warned about.
  if (FILE* out = CheckedFopenRegular(kPrevSeedFile, "w")) {
    WriteSeedState(out, state_);
    std::fclose(out);
  } else {
    prevSeedError_ = errno == 0 ? "not a regular file" : std::strerror(errno);
  }
  lockError_ = ReleaseLock();
}

std::string CMyRnd::ReleaseLock() {
  if (lockFd_ < 0) return std::string();
  if (LockHolder == this) LockHolder = nullptr;
  // Removed while still locked: a run that opened the file meanwhile finds it gone once it gets
  // the lock, and tries again on a new one.
  std::string error;
  if (unlink(kLockFile) != 0) error = std::strerror(errno);
  close(lockFd_);
  lockFd_ = -1;
  return error;
}
