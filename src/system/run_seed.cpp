// The run's seed: from a user seed file, or from the clock under the lock file "seed.lck" with
// "seed.prv" remembering the last clock seed of this working directory.
#include "system/run_seed.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "system/checked_file.h"
#include "system/file_lock.h"
#include "system/output_folder.h"
#include "system/replace_file.h"
#include "system/user_name.h"

namespace {

const char* const kPrevSeedFile = "seed.prv";
const char* const kLockFile = "seed.lck";

// The seed that holds the lock, so that any exit (Abort included) releases it.
CRunSeed* LockHolder = nullptr;

// Short pause between attempts.
void Pause(int microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one white-space separated token into buf (at most cap-1 characters kept). Returns the
// token's length, 0 at the end of the file; a longer token gives cap and is read no further.
// `*end` is the character that ended the token: a blank, or EOF at the end of the file.
std::size_t ReadToken(FILE* fp, char* buf, std::size_t cap, int* end) {
  int c;
  do c = std::fgetc(fp);
  while (IsBlank(c));
  std::size_t len = 0;
  while (c != EOF && !IsBlank(c)) {
    if (len + 1 == cap) {
      buf[len] = '\0';
      *end = c;
      return cap;
    }
    buf[len++] = static_cast<char>(c);
    c = std::fgetc(fp);
  }
  buf[len] = '\0';
  *end = c;
  return len;
}

// A formatted reason (a user's name in it included).
__attribute__((format(printf, 1, 2))) std::string Text(const char* format, ...) {
  char text[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Draws a seed from the clock, the process id and the kernel's entropy into `words`.
void DrawClockSeed(unsigned long* words) {
  // Seconds and nanoseconds of the clock, the process id and the kernel's entropy: no two
  // processes get the same seed, in one folder or in many, on one machine or on many.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long key[8] = {static_cast<unsigned long>(now.tv_sec) & 0xffffffffUL,
                          (static_cast<unsigned long>(now.tv_sec) >> 16 >> 16) & 0xffffffffUL,
                          static_cast<unsigned long>(now.tv_nsec),
                          static_cast<unsigned long>(getpid()) & 0xffffffffUL};
  std::uint32_t entropy[4] = {};
  std::size_t got = 0;
  while (got < sizeof entropy) {
    const ssize_t n = getrandom(reinterpret_cast<char*>(entropy) + got, sizeof entropy - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;  // no entropy from the kernel: the clock and the process id still set runs apart
    }
  }
  for (int i = 0; i < 4; ++i) key[4 + i] = entropy[i];
  CMyRnd rnd;
  rnd.init_by_array(key, 8);
  rnd.GetState(words);
}

}  // namespace

CRunSeed RunSeed;

CRunSeed::CRunSeed()
    : SavedState{},
      SeedFileName("seed.prv"),
      LockWaitSeconds(60.0),
      lockFd_(-1),
      seedTaken_(false),
      seedState_{} {}

CRunSeed::~CRunSeed() { ReleaseLock(); }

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

bool ParseSeedState(FILE* fp, unsigned long* words, std::string* reason) {
  std::string unused;
  if (!reason) reason = &unused;
  reason->clear();
  int c;
  do c = std::fgetc(fp);
  while (c != EOF && c != '\n');
  char tok[16];
  int end = EOF;
  for (int i = 0; i < CMyRnd::kN; ++i) {
    const std::size_t len = ReadToken(fp, tok, sizeof tok, &end);
    if (len == 0) {
      *reason = Text("it holds only %d of the %d numbers of a state: the file may be cut short",
                     i, CMyRnd::kN);
      return false;
    }
    unsigned long v = 0;
    bool number = len <= 10;
    for (std::size_t k = 0; number && k < len; ++k) {
      number = tok[k] >= '0' && tok[k] <= '9';
      v = v * 10 + static_cast<unsigned long>(tok[k] - '0');
    }
    if (!number || v > 0xffffffffUL) {
      *reason = Text("its number %d is not a whole number from 0 to 4294967295", i + 1);
      return false;
    }
    words[i] = v;
  }
  // The state ends the file, followed by a line end (blanks around it are free): a file cut
  // inside its last number would still read as a state, but another one, and a state followed
  // by more text is not the one state the file is taken for. Nothing after the first excess
  // character is read.
  bool lineEnd = end == '\n';
  c = end;
  if (c != EOF)
    while ((c = std::fgetc(fp)) != EOF && IsBlank(c)) lineEnd = lineEnd || c == '\n';
  if (c != EOF) {
    *reason = "it holds more than one generator state";
    return false;
  }
  // Without a line end the last number may have been cut: nothing tells a whole one apart.
  if (!lineEnd) {
    *reason = "it does not end with a line end: the file may be cut short";
    return false;
  }
  // MT19937 uses only the top bit of the first word and all bits of the others.
  if (words[0] & 0x80000000UL) return true;
  for (int i = 1; i < CMyRnd::kN; ++i)
    if (words[i]) return true;
  *reason = "every bit of the state that the generator uses is zero";
  return false;
}

bool NamesPreviousSeedFile(const char* path) {
  if (NamesSameFile(path, kPrevSeedFile)) return true;
  // Without the file, a path names it when it ends in its name in the working directory.
  const char* slash = std::strrchr(path, '/');
  if (std::strcmp(slash ? slash + 1 : path, kPrevSeedFile) != 0) return false;
  const std::string folder = slash ? std::string(path, slash + 1) : std::string("./");
  return NamesSameFile(folder.c_str(), ".");
}

void CRunSeed::ReadUserSeed() {
  if (std::strcmp(SeedFileName, kPrevSeedFile) == 0) return;
  FILE* fp = OpenRegularFile(SeedFileName);
  if (!fp) {
    if (errno == 0)
      Abort("Could not open the seedfile [%s]; it is not a regular file.\n", SeedFileName);
    Abort("Could not open the seedfile [%s]; %s.\n", SeedFileName, std::strerror(errno));
  }
  std::string reason;
  const bool ok = ParseSeedState(fp, seedState_, &reason);
  std::fclose(fp);
  if (!ok) Abort("Invalid seed number in [%s]; %s.\n", SeedFileName, reason.c_str());
  seedTaken_ = true;
}

bool CRunSeed::SeedsFromClock() const { return std::strcmp(SeedFileName, kPrevSeedFile) == 0; }

void CRunSeed::PrepareSeed() {
  if (seedTaken_) return;
  if (std::strcmp(SeedFileName, kPrevSeedFile) != 0)
    ReadUserSeed();
  else
    SeedFromTime();
}

void CRunSeed::InitSeed(CMyRnd& rnd) {
  PrepareSeed();
  rnd.SetState(seedState_);
  if (std::strcmp(SeedFileName, kPrevSeedFile) != 0) {
    Info("Seed for random number generator : %s\n", SeedFileName);
  } else {
    Info("Seed for random number generator : from current system time\n");
    if (!prevSeedError_.empty()) {
      Warn("%s - Couldn't open [%s] for writing; %s.\n", WarnTag, kPrevSeedFile,
           prevSeedError_.c_str());
      ++NoWarn;
    }
    if (!lockProblem_.empty()) {
      Warn("%s - The lock [%s] is not available on this file system (%s); the clock seed was "
           "taken without it.\n",
           WarnTag, kLockFile, lockProblem_.c_str());
      ++NoWarn;
    }
  }
  rnd.GetState(SavedState);
}

bool CRunSeed::TryLock() {
  // As the other lock files: a symbolic link is not followed (a dangling one would make the run
  // create its target), and a FIFO is refused rather than waited for.
  bool notRegular = false;
  const int fd = OpenRegularLockFile(kLockFile, &notRegular);
  if (notRegular) Abort("Could not open [%s]; it is not a regular file\n", kLockFile);
  // A working directory the run may not write is the common cause: the message names it.
  if (fd < 0) {
    const int err = errno;
    Abort("Could not open [%s] in the working directory [%s]; %s. A run without a seed "
          "statement takes its clock seed under this lock there.\n",
          kLockFile, WorkingDirectoryShown().c_str(), std::strerror(err));
  }
  int err = 0;
  switch (LockOpenFile(fd, kLockFile, &err)) {
    case LockStatus::Held:
      lockFd_ = fd;
      return true;
    case LockStatus::Busy:
    case LockStatus::Moved:  // removed or replaced meanwhile: the next attempt opens the new one
      close(fd);
      return false;
    case LockStatus::Unsupported:
      // The seed is unique without the lock, which only keeps "seed.prv" in step.
      lockProblem_ = LockFailure(fd, err);
      close(fd);
      return true;
    case LockStatus::Failed:
      break;
  }
  close(fd);
  Abort("Could not lock [%s]; %s\n", kLockFile, std::strerror(err));
}

void CRunSeed::SeedFromTime() {
  // The lock is the kernel's (flock): it goes with its process, so a run that was killed leaves
  // at most an unlocked file, which the next run takes. The file itself stays: removing a lock
  // file that another process may have opened, and then hold, would let two processes hold
  // "seed.lck" at once. A run holds the lock for a few milliseconds; a waiter stops only when the
  // lock stays taken for LockWaitSeconds.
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
      Warn("A running process holds the lock [%s]; retry when it has ended.\n", kLockFile);
      std::exit(1);
    }
    Pause(10000);
  }
  LockHolder = this;

  DrawClockSeed(seedState_);
  // A "seed.prv" that is not a regular file is neither read nor waited for.
  FILE* fp = OpenRegularFile(kPrevSeedFile);
  if (fp) {
    unsigned long prev[CMyRnd::kN];
    bool ok = ParseSeedState(fp, prev);
    std::fclose(fp);
    // Never start from the same seed as the previous run in this directory.
    for (int tries = 0; ok && std::memcmp(prev, seedState_, sizeof prev) == 0; ++tries) {
      if (tries == 2) Abort("Failed to initialize seed for random number generator\n");
      Pause(1000);
      DrawClockSeed(seedState_);
    }
  }
  seedTaken_ = true;
  RecordPreviousSeed();
  ReleaseLock();
}

void CRunSeed::RecordPreviousSeed() {
  // A name that cannot be written (a folder, a FIFO, a device, a file of another user) is only
  // warned about; nothing there is created or replaced.
  int fd = open(kPrevSeedFile, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0) {
    // ENXIO: a FIFO without a reader.
    prevSeedError_ = errno == ENXIO ? "not a regular file" : std::strerror(errno);
    return;
  }
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) {
    prevSeedError_ = "not a regular file";
    return;
  }
  // Another user's file that may be written but not replaced (a shared folder with the sticky
  // bit) is that user's record: it is left as it is.
  uid_t owner = 0;
  if (StickyFolderKeeps(kPrevSeedFile, &owner)) {
    prevSeedError_ = Text("it belongs to user %s, and in its folder (a folder with the sticky "
                          "bit) only its owner may replace it",
                          UserName(owner).c_str());
    return;
  }
  if (!ReplaceFile(kPrevSeedFile, st.st_mode & 07777,
                   [this](FILE* out) { WriteSeedState(out, seedState_); })) {
    // Written through a checked file: a "seed.prv" cut short (a full disk) would let the next
    // clock-seeded runs start from this same seed, so a failed write stops the run, before the
    // output folder is touched.
    if (FILE* out = CheckedFopenRegular(kPrevSeedFile, "w")) {
      WriteSeedState(out, seedState_);
      std::fclose(out);
    }
  }
}

void CRunSeed::ReleaseLock() {
  if (LockHolder == this) LockHolder = nullptr;
  if (lockFd_ < 0) return;
  close(lockFd_);
  lockFd_ = -1;
}
