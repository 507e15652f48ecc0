// A file rewritten whole or not at all: the new content and mode in place, and no temporary
// file left beside it, also after a writer that was killed before its rename.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "system/replace_file.h"

using namespace orvak_test;

namespace {

std::set<std::string> Names(const TempDir& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.Path().c_str());
  while (const dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  if (d) closedir(d);
  return names;
}

bool Replace(const std::string& path, const char* text, mode_t mode = 0640) {
  return ReplaceFile(path.c_str(), mode, [text](FILE* fp) { std::fputs(text, fp); });
}

// Files beside the target that are not its temporaries, a user's names among them: kept
// whatever happens. Only "." + name + ".orvak-" + six letters or digits is a temporary.
const std::set<std::string> kOthers = {
    "seed.prv.bak",           "seed.prv.backup",         "seed.prv.run007",
    "seed.prv.ABC123",        "seed.prv.1234567",        "seed.prv.ab-c12",
    "other.abcdef",           ".seed.prv.abcdef",        "seed.prv.orvak-abcdef",
    ".seed.prv.orvak-abc12",  ".seed.prv.orvak-ab-c12",  ".seed.prv.orvak-abcdef1",
    ".other.orvak-abcdef",    ".seedXprv.orvak-abcdef"};

TEST(ReplaceFile, PutsTheNewContentAndModeInPlaceAndLeavesNoTemporary) {
  TempDir dir;
  for (const std::string& name : kOthers) dir.Write(name, "keep\n");
  const std::string path = dir.Write("seed.prv", "old\n");
  ASSERT_TRUE(Replace(path, "new\n", 0604));
  EXPECT_EQ(ReadFile(path), "new\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  std::set<std::string> want = kOthers;
  want.insert("seed.prv");
  EXPECT_EQ(Names(dir), want);
}

TEST(ReplaceFile, RemovesTheTemporaryOfAWriterKilledBeforeItsRenameButNotOfALiveOne) {
  TempDir dir;
  for (const std::string& name : kOthers) dir.Write(name, "keep\n");
  const std::string path = dir.Write("seed.prv", "old\n");
  // A writer killed in the middle of its write, as the out-of-memory killer or a scheduler
  // would end it.
  const RunResult killed = RunInChild([&path] {
    ReplaceFile(path.c_str(), 0600, [](FILE* fp) {
      std::fputs("half", fp);
      std::fflush(fp);
      kill(getpid(), SIGKILL);
    });
    return 0;
  });
  ASSERT_EQ(killed.Status, 128 + SIGKILL);
  EXPECT_EQ(ReadFile(path), "old\n");
  std::set<std::string> left = Names(dir);
  for (const std::string& name : kOthers) left.erase(name);
  left.erase("seed.prv");
  ASSERT_EQ(left.size(), 1u) << "the killed writer's temporary";
  const std::string stale = *left.begin();
  EXPECT_EQ(stale.compare(0, 16, ".seed.prv.orvak-"), 0) << stale;

  // A writer still at work holds its temporary locked.
  const std::string live = dir.Write(".seed.prv.orvak-Live42", "busy");
  const int fd = open(live.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(Replace(path, "new\n"));
  EXPECT_EQ(ReadFile(path), "new\n");
  std::set<std::string> want = kOthers;
  want.insert("seed.prv");
  want.insert(".seed.prv.orvak-Live42");
  EXPECT_EQ(Names(dir), want) << "stale temporary: " << stale;
  close(fd);

  // Once its writer is gone, the next call removes it too.
  ASSERT_TRUE(Replace(path, "newer\n"));
  want.erase(".seed.prv.orvak-Live42");
  EXPECT_EQ(Names(dir), want);
}

}  // namespace
