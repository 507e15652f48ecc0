#pragma once
// Helpers shared by the whole-run tests: seed files, running a control file in a temporary
// folder, reading back every file a run wrote, and comparing runs.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace e2e {

// A seed file in the program's layout ("State vector for MT19937:", then 624 words, eight
// per line as "%12lu "), its words made from `base` by the generator's own initialisation
// recurrence, so different bases give unrelated states.
std::string SeedFileText(std::uint32_t base);
// The 624 words of a seed file (after its first line); fewer when the file is short.
std::vector<unsigned long> SeedWords(const std::string& text);

// Every regular file below `dir`, by its path relative to `dir`.
std::map<std::string, std::string> ReadTree(const std::string& dir);

// A finished run: its exit status and streams, and the files of its output folder.
struct Run {
  orvak_test::RunResult Result;
  std::map<std::string, std::string> Files;  // relative to the output folder
};

// Writes `control` as `name` (and, when `seed` is not empty, "seed.txt" with that content)
// into `dir`, runs the program there with `args` followed by the control-file name, and
// reads the output folder `outFolder` back.
Run RunControl(const orvak_test::TempDir& dir, const std::string& name, const std::string& control,
               const std::string& seed, const std::string& outFolder,
               const std::vector<std::string>& args = {"-o"}, int timeoutSeconds = 120);

// The crossover file as a set of whole records ("I" line with its "S" and "D" lines), the
// header and section lines kept as records of their own: the order of records within a
// generation may follow the workers.
std::multiset<std::string> CrossoverRecords(const std::string& content);

// Expects both runs to have written the same files with the same bytes, except the files
// named in `skip`; files whose name contains "_crosso" are compared as record sets.
void ExpectSameFiles(const std::map<std::string, std::string>& a,
                     const std::map<std::string, std::string>& b,
                     const std::set<std::string>& skip = {"report.txt"});

// 64-bit FNV-1a digest of a byte string, as 16 hexadecimal digits.
std::string Digest(const std::string& bytes);

// The lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);

}  // namespace e2e
