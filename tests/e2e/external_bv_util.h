#pragma once
// What the external_bv tests share: the user's program that answers, a small control file that
// runs it at each generation, and the shell lines that find the run from its command.
#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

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

// Shell lines of a script started as "sh bv.sh $PPID" by the command's shell: they set `run` to
// the run's process, the oldest of the command's ancestors that runs the program (the command's
// parent, or a process of the run between them).
inline const char kFindRun[] =
    "run=$1\n"
    "while p=$(cut -d' ' -f4 /proc/$run/stat) && [ \"$(cat /proc/$p/comm)\" = orvak ]; do\n"
    "  run=$p\n"
    "done\n";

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
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    long parent = 0, pgrp = 0, sid = 0;
    if (rest >> state >> parent >> pgrp >> sid &&
        (of == EMembersOf::Group ? pgrp : sid) == id && state != 'Z' && state != 'X')
      live.push_back(pid);
  }
  if (proc) closedir(proc);
  return live;
}

}  // namespace external_bv_test
