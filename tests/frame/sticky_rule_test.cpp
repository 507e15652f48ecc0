// Who may replace a file of the run's working directory when that folder has the sticky bit:
// the superuser always may; any other user only a file of its own or any file in a folder of
// its own. data.tmp and my_bv.txt are judged as they stand, a symbolic link as the link itself,
// since the run replaces or removes the link and never what it leads to.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FolderNames;
using std::string;

namespace {

const uid_t kOther = OtherUser::kId;
const char kTarget[] = "target.txt";  // what a link under the name leads to
const string kTargetText = "the file a link leads to\n";

struct Stat {
  bool ok;
  struct stat st;
  explicit Stat(const string& path) : ok(lstat(path.c_str(), &st) == 0) {}
  bool Regular() const { return ok && S_ISREG(st.st_mode); }
  uid_t Owner() const { return ok ? st.st_uid : static_cast<uid_t>(-1); }
};

// Whether `err` is the refusal of another user's `name`, owned by `owner`. The user is told by
// number or by name.
bool RefusedFor(const string& err, const string& name, uid_t owner) {
  const string head = "Error - Could not replace [" + name + "]; it belongs to user ";
  const string tail = ", and in this working directory (a folder with the sticky bit) only its "
                      "owner may replace it. The external_bv command exchanges data.tmp and "
                      "my_bv.txt with the run in the working directory.\nAborted.\n";
  if (err.size() < head.size() + tail.size() || err.compare(0, head.size(), head) != 0 ||
      !frame_test::EndsWith(err, tail))
    return false;
  const string user = err.substr(head.size(), err.size() - head.size() - tail.size());
  const passwd* pw = getpwuid(owner);
  return user == std::to_string(owner) || (pw && user == pw->pw_name);
}

}  // namespace

TEST(StickyRule, TheSuperuserAndTheOwnerOfTheNameAsItStandsMayReplaceIt) {
  struct Case {
    const char* what;
    string name;        // data.tmp, my_bv.txt or seed.prv
    bool asOther;       // the run is the other user's in the superuser's folder; else the
                        // superuser's in the other user's folder
    uid_t owner;        // of the file under the name, or of the link when there is a target
    uid_t targetOwner;  // of the file the link under the name leads to; -1: no link
    bool refused;
  };
  const uid_t none = static_cast<uid_t>(-1);
  const Case cases[] = {
      // The superuser is not held to the rule, in a folder that is not its own either.
      {"the superuser, another user's data.tmp", "data.tmp", false, kOther, none, false},
      {"the superuser, another user's my_bv.txt", "my_bv.txt", false, kOther, none, false},
      {"the superuser, another user's seed.prv", "seed.prv", false, kOther, none, false},
      // The link is what would be replaced: its owner counts, not that of what it leads to.
      {"another user's data.tmp link to a file of the user's", "data.tmp", true, 0, kOther,
       true},
      {"the user's data.tmp link to a file of another user's", "data.tmp", true, kOther, 0,
       false},
      {"another user's my_bv.txt link to a file of the user's", "my_bv.txt", true, 0, kOther,
       true},
      {"the user's my_bv.txt link to a file of another user's", "my_bv.txt", true, kOther, 0,
       false},
  };
  const OtherUser other({ORVAK_BIN});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (geteuid() != 0) {
      SkipRow(c.what, "only the superuser can make files of another user");
      continue;
    }
    if (c.asOther && !other.Ready()) {
      SkipRow(c.what, other.WhyNot());
      continue;
    }
    TempDir dir;
    const string previous = c.name == "seed.prv" ? SeedText(7) : "old\n";
    // A clock seed, so that every run replaces seed.prv too.
    ASSERT_TRUE(frame_test::WriteExchangeRun(dir, ""));
    if (c.targetOwner == none) {
      dir.Write(c.name, previous);
      ASSERT_EQ(chmod((dir / c.name).c_str(), 0644), 0);
    } else {
      dir.Write(kTarget, kTargetText);
      ASSERT_EQ(chmod((dir / kTarget).c_str(), 0644), 0);
      ASSERT_EQ(chown((dir / kTarget).c_str(), c.targetOwner, c.targetOwner), 0);
      ASSERT_EQ(symlink(kTarget, (dir / c.name).c_str()), 0);
    }
    ASSERT_EQ(lchown((dir / c.name).c_str(), c.owner, c.owner), 0);
    // The folder is never the running user's own: that would let the run replace any file.
    const uid_t folderOwner = c.asOther ? 0 : kOther;
    ASSERT_EQ(chown(dir.Path().c_str(), folderOwner, folderOwner), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
    if (c.asOther && !OtherUser::Reaches(dir.Path())) {
      SkipRow(c.what, "user " + std::to_string(kOther) + " cannot reach " + dir.Path());
      continue;
    }

    RunOptions opt;
    opt.WorkDir = dir.Path();
    std::vector<string> args = {"-o", "run.prm"};
    string program = ORVAK_BIN;
    if (c.asOther) {
      args.insert(args.begin(), other.Path(ORVAK_BIN));
      const std::vector<string> prefix = OtherUser::SetprivArgs();
      args.insert(args.begin(), prefix.begin(), prefix.end());
      program = "/usr/bin/setpriv";
    }
    const std::set<string> outBefore = FolderNames(dir / "out");
    const RunResult r = RunProgram(program, args, opt);
    // What a link led to is left as it was, whether the run went on or not.
    if (c.targetOwner != none) {
      EXPECT_EQ(ReadFile(dir / kTarget), kTargetText);
      EXPECT_TRUE(Stat(dir / kTarget).Regular());
      EXPECT_EQ(Stat(dir / kTarget).Owner(), c.targetOwner);
    }
    if (c.refused) {
      EXPECT_EQ(r.Status, 1);
      EXPECT_TRUE(RefusedFor(r.Err, c.name, c.owner)) << r.Err;
      EXPECT_EQ(FolderNames(dir / "out"), outBefore);
      EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
      continue;
    }
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(r.Out.find("Completed normally."), string::npos);
    // The name now holds a regular file of the run's own, with what the run or its command
    // last wrote there.
    const Stat now(dir / c.name);
    EXPECT_TRUE(now.Regular());
    EXPECT_EQ(now.Owner(), c.asOther ? kOther : 0);
    if (!now.Regular()) continue;
    const string text = ReadFile(dir / c.name);
    if (c.name == "seed.prv") {
      const string holds = text == previous                   ? "the previous seed"
                           : text == ReadFile(dir / "out/seed") ? "the run's seed"
                                                                : "another text";
      EXPECT_EQ(holds, "the run's seed");
    } else {
      const string head = c.name == "data.tmp" ? "Progeny" : "id ebv";
      EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
    }
  }
}
