#pragma once
// Runs with made-up control-group limits, without a group being made: in a mount namespace of
// the run's own, a folder of the test's is mounted over the mount of a hierarchy, so that the
// run reads its limits from the files the test wrote there. Needs the superuser.
#include <unistd.h>

#include <string>

#include "support/run_binary.h"

namespace orvak_test {

// Why such runs cannot be made here; "" when they can.
inline std::string MountedGroupsUnavailable() {
  if (geteuid() != 0) return "mounting needs root";
  if (RunProgram("/bin/sh", {"-c", "unshare -m true"}).Status != 0) return "no mount namespace";
  return "";
}

// Runs the program with `arg` in options.WorkDir, with the folder `group` (relative to it)
// mounted over `top`.
inline RunResult RunOverMountedGroup(const std::string& group, const std::string& top,
                                     const std::string& arg, const RunOptions& options) {
  return RunProgram("/bin/sh",
                    {"-c", "exec unshare -m sh -c \"mount --bind '" + group + "' '" + top +
                               "' && exec '" ORVAK_BIN "' '" + arg + "'\""},
                    options);
}

}  // namespace orvak_test
