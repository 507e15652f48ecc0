#pragma once
// Helpers for the control-file reader tests: temporary control files, a run of the start-up
// sequence (read, build the grammar, match, report) in a child process with its standard
// error captured, and token-list views.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/lex.h"
#include "foundation/err_msg.h"
#include "support/read_control.h"
#include "support/run_binary.h"
#include "support/stop_text.h"

namespace reader_test {

// A fresh temporary folder per test; removed with its files at destruction.
using CTempDir = orvak_test::TempDir;

using orvak_test::RunPlainInChild;

using orvak_test::ReadAndMatch;
using orvak_test::ReportMarks;
using orvak_test::SMatched;

// A small valid control file with one place per section for the statements under test.
// Its lines: 1 global statements, 2 historical population, 3-4 population head and
// Founders, 5 Pop, 6 end_pop, 7-8 chromosome, 9 Genome, 10 end_genome, 11 Output.
struct SParts {
  std::string Global = "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;";
  std::string Hp = "begin_hp; hg_size = 100 [0]; end_hp;";
  std::string Founders =
      "begin_founder; male [n = 2, pop = \"hp\"]; female [n = 2, pop = \"hp\"]; end_founder;";
  std::string Pop;
  std::string Chrom;  // more statements of the chromosome block, on line 8
  std::string Genome;
  std::string Output;
};
std::string ControlFile(const SParts& parts);

// Token texts of the list.
std::vector<std::string> Texts(const CLex& lex);
// Tokens that carry an error mark, as "text:code".
std::vector<std::string> Marks(const CLex& lex);

// What the entry prints for errors, without the process's own ending ("Aborted.").
std::string Closing();

}  // namespace reader_test
