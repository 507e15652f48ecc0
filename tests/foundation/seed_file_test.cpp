// Seed files: the shared layout, reading a user seed file, and seeding from the time under the
// lock file "seed.lck".
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/my_rnd.h"
#include "system/run_seed.h"
#include "support/run_binary.h"

namespace {

// Runs each test in a fresh temporary working directory.
class SeedFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_), 0); }
  static bool Exists(const char* path) { return access(path, F_OK) == 0; }
  static std::string Slurp(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteText(const char* path, const std::string& text) {
    std::ofstream(path) << text;
  }
  // A seed-file text: title line, then the given words eight to a line.
  static std::string SeedText(const std::vector<std::string>& words) {
    std::string t = "any title line\n";
    for (std::size_t i = 0; i < words.size(); ++i) t += words[i] + ((i + 1) % 8 ? " " : "\n");
    return t + "\n";
  }
  static std::vector<std::string> Words(int n, unsigned long start = 1000) {
    std::vector<std::string> w;
    for (int i = 0; i < n; ++i) w.push_back(std::to_string(start + i));
    return w;
  }
  orvak_test::TempDir dir_;
  char old_[4096];
  CMyRnd rnd_;  // the generator the seeds seed
};

using SeedFilesDeathTest = SeedFiles;

TEST_F(SeedFiles, BackupLayoutIsTitleAndSeventyEightLinesOfEight) {
  unsigned long words[CMyRnd::kN];
  for (int i = 0; i < CMyRnd::kN; ++i) words[i] = i == 3 ? 4294967295UL : 17UL * i;
  FILE* fp = std::fopen("seed", "w");
  WriteSeedState(fp, words);
  std::fclose(fp);

  std::string text = Slurp("seed");
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "State vector for MT19937:");
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_EQ(line.size(), 8u * 13 - 1) << "line " << lines;
  }
  EXPECT_EQ(lines, 78);
  EXPECT_EQ(text.back(), '\n');
  char first[64];
  std::snprintf(first, sizeof first, "%12lu %12lu %12lu %12lu", 0UL, 17UL, 34UL, 4294967295UL);
  EXPECT_EQ(text.substr(26, std::strlen(first)), first);

  // Read back as a user seed file, it gives the same words.
  unsigned long back[CMyRnd::kN];
  fp = std::fopen("seed", "r");
  ASSERT_TRUE(ParseSeedState(fp, back));
  std::fclose(fp);
  for (int i = 0; i < CMyRnd::kN; ++i) ASSERT_EQ(back[i], words[i]) << i;
}

TEST_F(SeedFiles, ASeedFileRepeatsTheRunThatWroteIt) {
  // First run: seeded from the time, its saved state backed up.
  CRunSeed first;
  first.InitSeed(rnd_);
  EXPECT_TRUE(Exists("seed.prv"));
  EXPECT_EQ(Slurp("seed.prv").substr(0, 26), "State vector for MT19937:\n");
  FILE* fp = std::fopen("backup", "w");
  WriteSeedState(fp, first.SavedState);
  std::fclose(fp);
  std::vector<uint32_t> draws;
  for (int i = 0; i < 2000; ++i) draws.push_back(rnd_.RandUInt32());

  // Second run: seeded from the backup, it draws the same numbers.
  CRunSeed second;
  std::strcpy(second.SeedFileName, "backup");
  second.InitSeed(rnd_);
  for (int i = 0; i < CMyRnd::kN; ++i) ASSERT_EQ(second.SavedState[i], first.SavedState[i]);
  for (uint32_t v : draws) ASSERT_EQ(rnd_.RandUInt32(), v);
}

TEST_F(SeedFiles, UserSeedReadEarlyStillSeedsAfterItsFileIsGone) {
  // The run driver reads the seed file before it clears the output folder, which may hold it.
  WriteText("old_seed", SeedText(Words(624)));
  CRunSeed seed;
  std::strcpy(seed.SeedFileName, "old_seed");
  seed.ReadUserSeed();
  std::remove("old_seed");
  seed.InitSeed(rnd_);
  for (int i = 0; i < CMyRnd::kN; ++i) ASSERT_EQ(seed.SavedState[i], 1000UL + i);
  EXPECT_FALSE(Exists("seed.prv"));  // a user seed leaves the previous-seed file alone
}

struct SeedTextCase {
  const char* what;
  std::string text;
  bool valid;
  std::string reason = "";  // why an invalid text is refused
};

TEST_F(SeedFiles, UserSeedFileContentIsChecked) {
  using std::string;
  std::vector<std::string> w623 = Words(623), w625 = Words(625), wBig = Words(624),
                           wWord = Words(624), wMixed = Words(624), wZero(624, "0"),
                           wLow(624, "0"), wTop(624, "0"), wMax(624, "4294967295");
  wBig[100] = "4294967296";
  wWord[5] = "seed";
  wMixed[7] = "12x";
  wLow[0] = "2147483647";  // only the top bit of the first word is used
  wTop[0] = "2147483648";
  const string whole = SeedText(Words(624));  // ends "1623\n\n"
  const string cut = whole.substr(0, whole.size() - 3);  // ends "162"
  const string digits(1 << 20, '7');
  // A last number without a line end may have been cut: the one reason the manual gives.
  const char* const noLineEnd = "it does not end with a line end: the file may be cut short";
  const char* const twoStates = "it holds more than one generator state";
  const auto holdsOnly = [](int n) {
    return "it holds only " + std::to_string(n) +
           " of the 624 numbers of a state: the file may be cut short";
  };
  const auto notANumber = [](int n) {
    return "its number " + std::to_string(n) + " is not a whole number from 0 to 4294967295";
  };
  const std::vector<SeedTextCase> cases = {
      {"624 numbers", whole, true},
      {"blanks and line ends after the state", whole + " \t\n\n ", true},
      {"a line end followed by a blank", whole.substr(0, whole.size() - 2) + "\n ", true},
      {"cut inside its last number", cut, false, noLineEnd},
      {"cut right after its last number", whole.substr(0, whole.size() - 2), false, noLineEnd},
      {"blanks without a line end after the state", whole.substr(0, whole.size() - 2) + " \t",
       false, noLineEnd},
      {"625 numbers", SeedText(w625), false, twoStates},
      {"a second state after it", whole + whole, false, twoStates},
      {"a megabyte of digits after it", whole + digits + "\n", false, twoStates},
      {"a megabyte of digits as a number", "t\n" + digits + "\n", false, notANumber(1)},
      {"numbers spread over any white space", "t\n1\t2\r\n" + SeedText(Words(622)).substr(15),
       true},
      {"the largest 32-bit words", SeedText(wMax), true},
      {"top bit of the first word only", SeedText(wTop), true},
      {"623 numbers", SeedText(w623), false, holdsOnly(623)},
      {"cut well short", SeedText(Words(624)).substr(0, 300), false, holdsOnly(57)},
      {"a title line only", "State vector for MT19937:\n", false, holdsOnly(0)},
      {"a number above 4294967295", SeedText(wBig), false, notANumber(101)},
      {"a word", SeedText(wWord), false, notANumber(6)},
      {"a number followed by letters", SeedText(wMixed), false, notANumber(8)},
      {"all zero", SeedText(wZero), false,
       "every bit of the state that the generator uses is zero"},
      {"only unused bits set", SeedText(wLow), false,
       "every bit of the state that the generator uses is zero"},
      {"empty file", "", false, holdsOnly(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText("s", c.text);
    unsigned long words[CMyRnd::kN];
    FILE* fp = std::fopen("s", "r");
    std::string reason = "unset";
    EXPECT_EQ(ParseSeedState(fp, words, &reason), c.valid);
    EXPECT_EQ(reason, c.reason);
    // Reading stops at the first character that cannot belong to a state: a megabyte of
    // excess is not read to its end.
    EXPECT_LT(std::ftell(fp), 20000L);
    std::fclose(fp);
  }
}

TEST_F(SeedFilesDeathTest, BadUserSeedFilesStopTheRun) {
  WriteText("short", SeedText(Words(623)));
  EXPECT_EXIT(
      {
        CRunSeed seed;
        std::strcpy(seed.SeedFileName, "short");
        seed.InitSeed(rnd_);
      },
      testing::ExitedWithCode(1),
      "Invalid seed number in \\[short\\]; it holds only 623 of the 624 numbers of a state: "
      "the file may be cut short\\.");
  EXPECT_EXIT(
      {
        CRunSeed seed;
        std::strcpy(seed.SeedFileName, "missing");
        seed.ReadUserSeed();
      },
      testing::ExitedWithCode(1),
      "Could not open the seedfile \\[missing\\]; No such file or directory\\.");
}

TEST_F(SeedFiles, ClockSeedsOfOneProcessDifferAndTheLastIsRecorded) {
  // Two clock seeds taken at once in one process: no clock tick, process id or folder sets them
  // apart, only the kernel's entropy. "seed.prv" holds the later one, which repeats it.
  CRunSeed first;
  first.InitSeed(rnd_);
  CRunSeed second;
  second.InitSeed(rnd_);
  EXPECT_NE(std::memcmp(first.SavedState, second.SavedState, sizeof second.SavedState), 0);
  CRunSeed fromPrev;
  std::strcpy(fromPrev.SeedFileName, "seed.prv.copy");
  std::rename("seed.prv", "seed.prv.copy");
  fromPrev.InitSeed(rnd_);
  EXPECT_EQ(std::memcmp(fromPrev.SavedState, second.SavedState, sizeof second.SavedState), 0);
}

TEST_F(SeedFilesDeathTest, ALockHeldBeyondTheBoundEndsTheRunWithoutTouchingIt) {
  // This process holds the lock; the run in the death test's child waits its bound, then stops.
  int fd = open("seed.lck", O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EXIT(
      {
        CRunSeed seed;
        seed.LockWaitSeconds = 0.3;
        seed.InitSeed(rnd_);
      },
      testing::ExitedWithCode(1),
      "Seed file \\[seed.prv\\] is apparently being used by another process in this "
      "directory.\nA running process holds the lock \\[seed.lck\\]; retry when it has ended.");
  close(fd);
  EXPECT_TRUE(Exists("seed.lck"));
  EXPECT_FALSE(Exists("seed.prv"));
}

TEST_F(SeedFiles, ALockFileNobodyHoldsIsTakenOver) {
  // Left by an earlier version, by an earlier run or by a run that was killed: no process holds
  // it, so it stops nothing. It stays: another process may have opened it to lock it next.
  for (const char* text : {"seed.prv file is locked.\n", ""}) {
    SCOPED_TRACE(text);
    std::remove("seed.prv");
    WriteText("seed.lck", text);
    CRunSeed seed;
    seed.LockWaitSeconds = 0.3;
    seed.InitSeed(rnd_);
    EXPECT_TRUE(Exists("seed.prv"));
    EXPECT_TRUE(Exists("seed.lck"));
  }
}

TEST_F(SeedFiles, RunsStartedTogetherAllSeedWithStatesOfTheirOwn) {
  // Several processes seed from the time in one directory at once: each waits for the lock
  // while the one before takes its seed, so all get one, no two the same, and none holds the
  // lock once it has its seed.
  const int kRuns = 3;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CRunSeed seed;
      seed.InitSeed(rnd_);
      std::string name = "state_" + std::to_string(i);
      FILE* fp = std::fopen(name.c_str(), "w");
      WriteSeedState(fp, seed.SavedState);
      std::fclose(fp);
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::set<std::string> states;
  for (int i = 0; i < kRuns; ++i) states.insert(Slurp(("state_" + std::to_string(i)).c_str()));
  EXPECT_EQ(static_cast<int>(states.size()), kRuns);
  const int fd = open("seed.lck", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

}  // namespace
