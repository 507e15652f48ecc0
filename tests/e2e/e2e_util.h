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

// A small control file: seed file "seed.txt", two threads, one recent population "p" founded
// from the historical population, output folder "out". Each test fills what it is about.
struct SmallControl {
  int Reps = 1;
  std::string Variances = "h2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n";
  std::string HgSize;                // the value of hg_size
  std::string Pop = "  ng = 0;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
                    "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 1;\n";
  std::string PopOutput;             // statements of begin_popoutput; empty: no such block
  std::string Genome;                // genome-level statements before the chromosomes
  std::vector<std::string> Chroms;   // chromosome blocks (ChrBlock)
  std::string Output;                // run-wide outputs besides the output folder

  std::string Text() const;
};

// One chromosome record: length 100, 10 markers and 1 QTL at random positions, two alleles at
// equal frequencies, uniform QTL effects; `over` replaces statements by keyword ("chrlen",
// "nmloci", "mpos", "nma", "maf", "nqloci", "qpos", "nqa", "qaf", "qae") or adds "extra" ones.
std::string ChrBlock(const std::map<std::string, std::string>& over = {});

}  // namespace e2e
