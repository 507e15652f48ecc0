// The data file of the external_bv exchange, "data.tmp", is always a new file of the run's own
// renamed over the old one: whatever stands under the name (a link, a FIFO, another user's
// file) is replaced, never followed or written into; what cannot be replaced stops the run
// before the output folder is touched.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/device_node.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FolderNames;
using std::string;

namespace {

const int kOtherUser = OtherUser::kId;

// Runs the program with "-o run.prm" in `dir`: as the other user through `other` when given.
RunResult RunAs(const TempDir& dir, const OtherUser* other) {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  if (!other) return RunOrvak({"-o", "run.prm"}, opt);
  std::vector<string> args = OtherUser::SetprivArgs();
  args.insert(args.end(), {other->Path(ORVAK_BIN), "-o", "run.prm"});
  return RunProgram("/usr/bin/setpriv", args, opt);
}

bool IsRegularFile(const string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A user number that the system knows no name for.
uid_t UnnamedUser() {
  uid_t uid = 54321;
  while (getpwuid(uid)) ++uid;
  return uid;
}

uid_t Owner(const string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

}  // namespace

TEST(ExchangeDataFile, DataTmpIsReplacedNeverFollowedOrKept) {
  struct Case {
    const char* what;
    std::function<int(const TempDir&)> make;  // what stands under the name before the run
    bool asOther;     // the run is the other user's, in a folder of the superuser's
    bool superuser;   // the file is made another user's: only the superuser can
    mode_t folder;    // mode of the working folder
    string refusal;   // the run's message when it is refused; empty when it completes
    std::function<void(const TempDir&)> check;  // after a run that completed
  };
  const string mine = "a file of the user's\n";
  const string exchange = " The external_bv command exchanges data.tmp and my_bv.txt with the "
                          "run in the working directory.\nAborted.\n";
  const uid_t unnamed = UnnamedUser();
  const Case cases[] = {
      {"data.tmp a link to a file of the user's",
       [&](const TempDir& d) {
         d.Write("mine.txt", mine);
         return symlink("mine.txt", (d / "data.tmp").c_str());
       },
       false, false, 0700, "",
       [&](const TempDir& d) { EXPECT_EQ(ReadFile(d / "mine.txt"), mine); }},
      {"data.tmp a dangling link",
       [](const TempDir& d) { return symlink("made.txt", (d / "data.tmp").c_str()); }, false,
       false, 0700, "", [](const TempDir& d) { EXPECT_FALSE(FileExists(d / "made.txt")); }},
      // The node is the test's own (a FIFO where no device can be made): a run that followed
      // the link would replace it, never a file of the system's.
      {"data.tmp a link to a device node",
       [](const TempDir& d) {
         if (MakeDeviceOrFifo(d / "null", Device::Null) != 0) return -1;
         return symlink("null", (d / "data.tmp").c_str());
       },
       false, false, 0700, "",
       [](const TempDir& d) { EXPECT_TRUE(IsDeviceOrFifo(d / "null")); }},
      {"data.tmp a FIFO", [](const TempDir& d) { return mkfifo((d / "data.tmp").c_str(), 0600); },
       false, false, 0700, "", nullptr},
      // The superuser may write into any file, and did so: the file stayed the other user's,
      // who could read and change what the command reads.
      {"data.tmp of another user",
       [](const TempDir& d) {
         d.Write("data.tmp", "old\n");
         return chown((d / "data.tmp").c_str(), kOtherUser, kOtherUser);
       },
       false, true, 0700, "",
       [](const TempDir& d) { EXPECT_EQ(Owner(d / "data.tmp"), geteuid()); }},
      {"data.tmp of another user in a shared folder",
       [](const TempDir& d) {
         d.Write("data.tmp", "old\n");
         return chmod((d / "data.tmp").c_str(), 0644);
       },
       true, true, 0777, "",
       [](const TempDir& d) { EXPECT_EQ(Owner(d / "data.tmp"), static_cast<uid_t>(kOtherUser)); }},
      {"data.tmp of another user in a shared folder with the sticky bit",
       [](const TempDir& d) {
         d.Write("data.tmp", "old\n");
         return chmod((d / "data.tmp").c_str(), 0644);
       },
       true, true, 01777,
       "Error - Could not replace [data.tmp]; it belongs to user root, and in this working "
       "directory (a folder with the sticky bit) only its owner may replace it." + exchange,
       nullptr},
      // A user the system knows no name for is named by number.
      {"data.tmp of an unnamed user in a shared folder with the sticky bit",
       [&](const TempDir& d) {
         d.Write("data.tmp", "old\n");
         return chown((d / "data.tmp").c_str(), unnamed, unnamed);
       },
       true, true, 01777,
       "Error - Could not replace [data.tmp]; it belongs to user " + std::to_string(unnamed) +
           ", and in this working directory (a folder with the sticky bit) only its owner may "
           "replace it." + exchange,
       nullptr},
      // The owner of a folder with the sticky bit may replace any file in it.
      {"data.tmp of another user in the user's own folder with the sticky bit",
       [](const TempDir& d) {
         d.Write("data.tmp", "old\n");
         if (chmod((d / "data.tmp").c_str(), 0644) != 0) return -1;
         return chown(d.Path().c_str(), kOtherUser, kOtherUser);
       },
       true, true, 01777, "",
       [](const TempDir& d) { EXPECT_EQ(Owner(d / "data.tmp"), static_cast<uid_t>(kOtherUser)); }},
      {"my_bv.txt of another user in a shared folder with the sticky bit",
       [](const TempDir& d) {
         d.Write("my_bv.txt", "id ebv\n");
         return chmod((d / "my_bv.txt").c_str(), 0644);
       },
       true, true, 01777,
       "Error - Could not replace [my_bv.txt]; it belongs to user root, and in this working "
       "directory (a folder with the sticky bit) only its owner may replace it." + exchange,
       nullptr},
      {"data.tmp a folder", [](const TempDir& d) { return mkdir((d / "data.tmp").c_str(), 0700); },
       false, false, 0700, "Error - Could not replace [data.tmp]; it is a folder." + exchange, nullptr},
  };
  // The program as the other user reaches it: itself, or a copy where it lies in a private
  // folder.
  const OtherUser other({ORVAK_BIN});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.superuser && geteuid() != 0) {
      SkipRow(c.what, "only the superuser can make a file of another user");
      continue;
    }
    dir.Write("seed.txt", SeedText(1000));
    ASSERT_TRUE(frame_test::WriteExchangeRun(dir, "seed = \"seed.txt\";\n"));
    ASSERT_EQ(c.make(dir), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), c.folder), 0);
    if (c.asOther && !other.Ready()) {
      SkipRow(c.what, other.WhyNot());
      continue;
    }
    if (c.asOther && !OtherUser::Reaches(dir.Path())) {
      SkipRow(c.what, "user " + std::to_string(kOtherUser) + " cannot reach " + dir.Path());
      continue;
    }
    const std::set<string> before = FolderNames(dir / "out");
    const RunResult r = RunAs(dir, c.asOther ? &other : nullptr);
    if (!c.refusal.empty()) {
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err, c.refusal);
      EXPECT_EQ(FolderNames(dir / "out"), before);
      EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
      continue;
    }
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("Completed normally."), string::npos);
    // data.tmp is now a regular file holding the last evaluation's animals, and nothing of
    // the run's is left beside it.
    EXPECT_TRUE(IsRegularFile(dir / "data.tmp"));
    if (IsRegularFile(dir / "data.tmp")) {
      EXPECT_EQ(ReadFile(dir / "data.tmp").compare(0, 7, "Progeny"), 0);
    }
    for (const string& name : FolderNames(dir.Path()))
      EXPECT_EQ(name.find(".orvak-"), string::npos) << name;
    if (c.check) c.check(dir);
  }
}
