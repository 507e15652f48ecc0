// A device node a test makes is the one asked for, or the test fails: a row that means to write
// to its own /dev/full or /dev/null must never write to another device.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/device_node.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using std::string;

namespace {

TEST(DeviceNode, OnlyTheDeviceAskedForPassesTheCheck) {
  const struct {
    const char* what;
    bool needsRoot;
    std::function<int(const string&)> make;  // makes "node" at the path
    string why;                              // the check's answer, "node" for the path
  } cases[] = {
      {"a regular file", false, [](const string& p) { return (WriteFile(p, ""), 0); },
       "node is not a character device"},
      {"a FIFO", false, [](const string& p) { return mkfifo(p.c_str(), 0600); },
       "node is not a character device"},
      {"a link to the device", true,
       [](const string& p) {
         return mknod((p + ".real").c_str(), S_IFCHR | 0600, makedev(1, 7)) |
                symlink("node.real", p.c_str());
       },
       "node is not a character device"},
      {"another memory device", true,
       [](const string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)); },
       "node is device 1,3, not 1,7"},
      {"the device", true,
       [](const string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) {
      SkipRow(c.what, "only the superuser can make a device node");
      continue;
    }
    TempDir dir;
    ASSERT_EQ(c.make(dir / "node"), 0);
    const string why = NotTheDevice(dir / "node", Device::Full);
    EXPECT_EQ(why, c.why.empty() ? "" : dir.Path() + "/" + c.why);
  }
}

TEST(DeviceNode, MakesTheDeviceAskedFor) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can make a device node";
  for (const Device kind : {Device::Null, Device::Zero, Device::Full}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir dir;
    const string why = MakeDeviceNode(dir / "node", kind);
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_EQ(NotTheDevice(dir / "node", kind), "");
    struct stat st;
    ASSERT_EQ(lstat((dir / "node").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
  }
}

}  // namespace
