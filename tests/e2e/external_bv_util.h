#pragma once
// What the external_bv tests share: the user's program that answers, a small control file that
// runs it at each generation, and the shell lines that find the run from its command.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "system/process_table.h"

namespace external_bv_test {

// The user's program: answers each animal's true breeding value.
inline const char kAnswer[] =
    "awk 'NR == 1 { print \"ID BV\"; next } { printf \"%d %.6f\\n\", $1, $13 + $14 }' "
    "data.tmp > my_bv.txt\n";

// A control file writing into `folder` whose population is evaluated by `command` (three
// evaluations: the founders and two generations).
inline std::string Control(const std::string& folder, const std::string& command = "sh bv.sh") {
  e2e::SmallControl c;
  c.HgSize = "60 [0] 60 [3]";
  c.Pop = "  ng = 2;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n"
          "  ebv_est = external_bv \"" + command + "\";\n  sd = ebv;\n";
  c.PopOutput = "    data;\n";
  c.Chroms = {e2e::ChrBlock()};
  std::string text = c.Text();
  text.replace(text.find("\"out\""), 5, "\"" + folder + "\"");
  return text;
}

// The tests' own process number, in the environment of every program they start: a script
// proves with it that a process it is about to signal descends from this test.
inline const bool kTestPidExported =
    setenv("ORVAK_TEST_PID", std::to_string(getpid()).c_str(), 1) == 0;

// Shell lines of a script started as "sh bv.sh $PPID" by the command's shell: they set `watcher`
// to the command's watcher ($1) and `run` to its parent, the run, and prove both this test's
// own: the watcher is named so, the run is the program, and the run descends from the test
// process. A script that cannot prove it signals nothing: it writes "not-ours" and ends.
inline const char kFindRun[] =
    "watcher=$1\n"
    "run=$(cut -d' ' -f4 /proc/$watcher/stat)\n"
    "ours=no\n"
    "if [ \"$(cat /proc/$watcher/comm)\" = bv-watcher ] && "
    "[ \"$(cat /proc/$run/comm)\" = orvak ]; then\n"
    "  p=$run\n"
    "  for i in 1 2 3 4 5 6 7 8; do\n"
    "    p=$(cut -d' ' -f4 /proc/$p/stat) || break\n"
    "    if [ \"$p\" = \"$ORVAK_TEST_PID\" ]; then ours=yes; break; fi\n"
    "    [ \"$p\" -gt 1 ] || break\n"
    "  done\n"
    "fi\n"
    "if [ $ours != yes ]; then echo \"watcher $watcher run $run\" > not-ours; exit 97; fi\n";

// True when process `pid` is alive (not ended) and works in the folder `dir`, one that the test
// made for itself: a process number read from a file is signalled only when it is still the
// test's own, never a process that took the number over meanwhile.
inline bool Ours(pid_t pid, const std::string& dir) {
  SProcStat p;
  struct stat cwd, own;
  return pid > 1 && ReadProcStat(pid, p) && p.State != 'Z' && p.State != 'X' &&
         stat(("/proc/" + std::to_string(pid) + "/cwd").c_str(), &cwd) == 0 &&
         stat(dir.c_str(), &own) == 0 && cwd.st_dev == own.st_dev && cwd.st_ino == own.st_ino;
}

// Signals `pid` (or its process group, `group`) when it is still the test's own (Ours).
inline bool SignalIfOurs(pid_t pid, int sig, const std::string& dir, bool group = false) {
  return Ours(pid, dir) && kill(group ? -pid : pid, sig) == 0;
}

// The process number written in `path`, or 0 while it holds none.
inline pid_t PidIn(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  return in >> pid ? static_cast<pid_t>(pid) : 0;
}

// The processes that have not ended (ended ones not yet reaped do not count) of process group
// `id`, or of session `id` but its leader.
enum class EMembersOf { Group, Session };
inline std::vector<pid_t> LiveMembers(EMembersOf of, pid_t id) {
  std::vector<pid_t> live;
  DIR* proc = opendir("/proc");
  while (const dirent* e = proc ? readdir(proc) : nullptr) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0 || (of == EMembersOf::Session && pid == id)) continue;
    SProcStat p;
    if (ReadProcStat(pid, p) && (of == EMembersOf::Group ? p.Group : p.Session) == id &&
        p.State != 'Z' && p.State != 'X')
      live.push_back(pid);
  }
  if (proc) closedir(proc);
  return live;
}

}  // namespace external_bv_test
