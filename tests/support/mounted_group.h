#pragma once
// Runs with made-up control-group limits, without a group being made: in a mount namespace of
// the run's own, a folder of the test's is mounted over the mount of a hierarchy, so that the
// run reads its limits from the files the test wrote there. Needs the superuser.
//
// The namespace is made with private propagation, so that no mount made in it reaches the
// machine's, and the mount is made only once the namespace is seen to differ from the test's
// own; else the run is refused with status kNoOwnMountNamespace and the reason on its standard
// error.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_binary.h"

namespace orvak_test {

inline constexpr int kNoOwnMountNamespace = 125;

// Why such runs cannot be made here; "" when they can.
inline std::string MountedGroupsUnavailable() {
  if (geteuid() != 0) return "mounting needs root";
  if (RunProgram("/bin/sh", {"-c", "unshare -m --propagation private true"}).Status != 0)
    return "no mount namespace with private propagation";
  return "";
}

// The mount namespace of this process as "device:inode" of /proc/self/ns/mnt, as
// `stat -L -c %d:%i` prints it; "" when it cannot be read.
inline std::string OwnMountNamespace() {
  struct stat st;
  if (stat("/proc/self/ns/mnt", &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Runs the program with `arg` in options.WorkDir, with the folder `group` (relative to it)
// mounted over `top`. `unshare` is the command that makes the namespace.
inline RunResult RunOverMountedGroup(const std::string& group, const std::string& top,
                                     const std::string& arg, const RunOptions& options,
                                     const std::string& unshare = "unshare") {
  const std::string own = OwnMountNamespace();
  if (own.empty()) return {kNoOwnMountNamespace, "", "/proc/self/ns/mnt cannot be read\n"};
  const std::string refuse = "exit " + std::to_string(kNoOwnMountNamespace) + "; }\n";
  // Run by sh in the new namespace with the arguments own, group, top, program, arg.
  const std::string inside =
      "ns=$(stat -L -c %d:%i /proc/self/ns/mnt) || { echo 'no mount namespace to compare' >&2; " +
      refuse +
      "[ \"$ns\" != \"$1\" ] || { echo \"refused to mount over $3: the run is not in a mount "
      "namespace of its own\" >&2; " +
      refuse + "mount --bind \"$2\" \"$3\" && exec \"$4\" \"$5\"\n";
  return RunProgram("/bin/sh",
                    {"-c",
                     "inside=$1\nshift\n"
                     "exec \"$0\" -m --propagation private sh -c \"$inside\" sh \"$@\"",
                     unshare, inside, own, group, top, ORVAK_BIN, arg},
                    options);
}

}  // namespace orvak_test
