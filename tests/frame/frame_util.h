#pragma once
// Small helpers shared by the frame tests.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace frame_test {

// Runs the program in `dir` with `args`; no file of the run may grow past `fileSizeLimit`
// bytes (0: no limit).
inline orvak_test::RunResult RunIn(const orvak_test::TempDir& dir,
                                   const std::vector<std::string>& args, long fileSizeLimit = 0) {
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.FileSizeLimit = fileSizeLimit;
  return orvak_test::RunOrvak(args, opt);
}

// What `write` puts into a fresh temporary file.
inline std::string CaptureFile(const std::function<void(FILE*)>& write) {
  FILE* f = std::tmpfile();
  write(f);
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// The names of the entries of a folder, "." and ".." left out; none when it cannot be read.
inline std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// The permission bits of a file or folder; -1 when it cannot be read.
inline int FileMode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

inline bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

inline std::string StripEscapes(std::string s) {
  for (std::size_t p; (p = s.find("\033[")) != std::string::npos;)
    s.erase(p, s.find('m', p) - p + 1);
  return s;
}

// The file by which a run's command has the test kill the run (RunOptions::KillWhenMade).
inline constexpr char kKillMe[] = "kill.me";

// A command that has the test kill the run, a process the test started, while the command
// runs: it makes kKillMe in the working folder, then waits until the test, having killed the
// run, has removed it (at most 20 seconds). Its script lies in `scripts`, a folder of its own,
// so that the run's folder holds only what the run made.
inline std::string KillMeCommand(const orvak_test::TempDir& scripts) {
  return "sh " + scripts.Write("kill_me.sh", std::string("touch ") + kKillMe +
                                                 "\ni=0\nwhile [ -e " + kKillMe +
                                                 " ] && [ $i -lt 400 ]; do\n"
                                                 "  sleep 0.05\n  i=$((i + 1))\ndone\n");
}

inline constexpr char kPopulation[] =
    "  ng = 2;\n"
    "  begin_founder;\n"
    "    male [n = 5, pop = \"hp\"];\n"
    "    female [n = 10, pop = \"hp\"];\n"
    "  end_founder;\n"
    "  ls = 6;  // enough progeny of each sex to replace every parent\n";

// A small run: a short historical population and one recent population of two generations.
// `head` goes first, `output` into an output section at the end; `pop` is the body of the
// population "p1".
inline std::string ControlFile(const std::string& head, const std::string& output = "",
                               const std::string& pop = kPopulation) {
  return head +
         "nrep = 1;\n"
         "h2 = 0.3;\n"
         "qtlh2 = 0.1;\n"
         "phvar = 1;\n"
         "begin_hp;\n"
         "  hg_size = 60 [0] 60 [5];\n"
         "end_hp;\n"
         "begin_pop = \"p1\";\n" +
         pop +
         "end_pop;\n"
         "begin_genome;\n"
         "  begin_chr = 1;\n"
         "    chrlen = 50;\n"
         "    nmloci = 10;\n"
         "    mpos = rnd;\n"
         "    nma = all 2;\n"
         "    maf = eql;\n"
         "    nqloci = 2;\n"
         "    qpos = rnd;\n"
         "    nqa = all 2;\n"
         "    qaf = eql;\n"
         "    qae = rnd;\n"
         "  end_chr;\n"
         "end_genome;\n" +
         (output.empty() ? std::string() : "begin_output;\n" + output + "end_output;\n");
}

// A run whose population is evaluated by "sh bv.sh" in `dir` (an answer for every animal), with
// `head` before the control file (a seed statement, say), and an output folder "out" that
// holds an earlier report, open to every user. False when that folder could not be made.
inline bool WriteExchangeRun(const orvak_test::TempDir& dir, const std::string& head) {
  dir.Write("run.prm", ControlFile(head, "output_folder = \"out\";\n",
                                   std::string(kPopulation) +
                                       "  ebv_est = external_bv \"sh bv.sh\";\n"));
  dir.Write("bv.sh",
            "awk 'NR == 1 { print \"id ebv\" } NR > 1 { print $1, $1 / 10 }' data.tmp "
            "> my_bv.txt\n");
  if (mkdir((dir / "out").c_str(), 0777) != 0 || chmod((dir / "out").c_str(), 0777) != 0)
    return false;
  dir.Write("out/report.txt", "earlier report\n");
  return true;
}

}  // namespace frame_test
