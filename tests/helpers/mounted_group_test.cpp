// A run over a mounted control group mounts only in a mount namespace of its own: a command
// that makes none (an unshare that ignores its options, a system without namespaces) is refused
// before the mount, which would otherwise cover the machine's hierarchy for every process.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/mounted_group.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using std::string;

namespace {

TEST(MountedGroup, MountsOnlyInAMountNamespaceOfTheRunsOwn) {
  const struct {
    const char* what;
    bool realUnshare;
  } cases[] = {
      {"a command that makes no namespace", false},
      {"unshare", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.realUnshare) {
      if (const string why = MountedGroupsUnavailable(); !why.empty()) {
        SkipRow(c.what, why);
        continue;
      }
    }
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "group").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "top").c_str(), 0755), 0);
    dir.Write("group/limit", "1\n");
    // Runs what it is given in this namespace, its options left out.
    const string fake = dir.Write("unshare", "#!/bin/sh\n"
                                             "while [ \"${1#-}\" != \"$1\" ] || [ \"$1\" = private ]; "
                                             "do shift; done\nexec \"$@\"\n");
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r =
        RunOverMountedGroup("group", dir / "top", "none.prm", opt, c.realUnshare ? "unshare" : fake);
    // Never left over the test's folder, whatever the helper did.
    const bool mountedHere = FileExists(dir / "top/limit");
    if (mountedHere) umount2((dir / "top").c_str(), MNT_DETACH);
    EXPECT_FALSE(mountedHere) << "mounted in the test's own namespace";
    if (c.realUnshare) {
      EXPECT_NE(r.Status, kNoOwnMountNamespace) << r.Err;
    } else {
      EXPECT_EQ(r.Status, kNoOwnMountNamespace);
      EXPECT_EQ(r.Err, "refused to mount over " + dir / "top" +
                           ": the run is not in a mount namespace of its own\n");
    }
  }
}

}  // namespace
