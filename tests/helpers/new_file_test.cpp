// The tests' own way of making files never writes, gives away or changes the mode of a file
// that a link at the name leads to: a fault in a test's table (a stub named as a link to a
// system's program) or another user who swaps the entry then hits only the test's own folder.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/new_file.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using std::string;

namespace {

// The kind and mode of the entry `path` itself; -1 when there is none.
long EntryMode(const string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mode) : -1;
}

struct LinkCase {
  const char* what;
  std::function<int(const TempDir&)> make;  // what is at "name" before
  bool madeNew;                             // MakeNewFile may make "name"
};

const LinkCase kLinkCases[] = {
    {"nothing", [](const TempDir&) { return 0; }, true},
    {"a link to a file",
     [](const TempDir& d) { return symlink("target", (d / "name").c_str()); }, false},
    {"a dangling link", [](const TempDir& d) { return symlink("gone", (d / "name").c_str()); },
     false},
    {"a regular file", [](const TempDir& d) { return (d.Write("name", "old\n"), 0); }, false},
};

TEST(NewFile, NeverFollowsALinkAtTheName) {
  for (const LinkCase& c : kLinkCases) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (replace ? ", replaced" : ", made new"));
      TempDir dir;
      dir.Write("target", "mine\n");
      ASSERT_EQ(c.make(dir), 0);
      const string why = replace ? ReplaceWithNewFile(dir / "name", "new\n", 0750)
                                 : MakeNewFile(dir / "name", "new\n", 0750);
      EXPECT_EQ(why.empty(), replace || c.madeNew) << why;
      if (why.empty()) {
        EXPECT_EQ(EntryMode(dir / "name"), static_cast<long>(S_IFREG | 0750));
        EXPECT_EQ(ReadFile(dir / "name"), "new\n");
      }
      EXPECT_EQ(ReadFile(dir / "target"), "mine\n");
      EXPECT_FALSE(FileExists(dir / "gone"));
      EXPECT_FALSE(FileExists(dir / "name.new"));
    }
  }
}

TEST(NewFile, GivesTheFileAwayWithASetUserIdBitThroughItsDescriptor) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  TempDir dir;
  ASSERT_EQ(MakeNewFile(dir / "program", "#!/bin/sh\n", 04755, OtherUser::kId, OtherUser::kId),
            "");
  struct stat st;
  ASSERT_EQ(lstat((dir / "program").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFREG | 04755));
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(OtherUser::kId));
  EXPECT_EQ(st.st_gid, static_cast<gid_t>(OtherUser::kId));
}

}  // namespace
