// Seeding of the main generator: from a user seed file, or from the time under the lock file
// "seed.lck" with "seed.prv" remembering the last time seed of this working directory.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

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
  if (LockHolder && LockHolder->lockFile_) {
    std::fclose(LockHolder->lockFile_);
    LockHolder->lockFile_ = nullptr;
    std::remove(kLockFile);
  }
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

void CMyRnd::SeedFromTime() {
  // Take the lock atomically: only one process at a time creates the file. A run holding it may
  // wait up to a second for the clock (below), so the attempts span a few seconds.
  for (int attempt = 0; !lockFile_; ++attempt) {
    if (attempt == 50) {
      Warn("Seed file [%s] is apparently being used by another process in this directory.\n",
           kPrevSeedFile);
      Warn("If this is not true, remove [%s] and retry.\n", kLockFile);
      std::exit(1);
    }
    FILE* fp = std::fopen(kLockFile, "wx");
    if (fp) {
      lockFile_ = fp;
      static bool registered = false;
      LockHolder = this;
      if (!registered) {
        std::atexit(ReleaseSeedLockAtExit);
        registered = true;
      }
      std::fprintf(fp, "%s file is locked.\n", kPrevSeedFile);
      std::fflush(fp);
    } else if (errno == EEXIST) {
      Pause(100000);
    } else {
      Abort("Could not open [%s]; %s\n", kLockFile, std::strerror(errno));
    }
  }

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

  struct stat st;
  if (stat(kPrevSeedFile, &st) == 0 && !S_ISREG(st.st_mode)) {
    prevSeedError_ = "not a regular file";
  } else if (FILE* out = std::fopen(kPrevSeedFile, "w")) {
    WriteSeedState(out, state_);
    std::fclose(out);
  } else {
    prevSeedError_ = std::strerror(errno);
  }
  lockError_ = ReleaseLock();
}

std::string CMyRnd::ReleaseLock() {
  if (!lockFile_) return std::string();
  std::fclose(lockFile_);
  lockFile_ = nullptr;
  if (LockHolder == this) LockHolder = nullptr;
  if (std::remove(kLockFile) != 0) return std::strerror(errno);
  return std::string();
}
