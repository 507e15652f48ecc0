// The manual's troubleshooting table against the reader: for each common mistake, the message
// the reader prints and the line it points at, and the table's row for that message names the
// mistake among its causes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader_harness.h"

namespace {

struct SRow {
  std::vector<std::string> Messages;  // the quoted messages of the first column
  std::string Causes;                 // the second column, line ends as blanks
};

// The rows of the table under "## Troubleshooting".
std::vector<SRow> TroubleshootingRows() {
  std::ifstream file(std::string(ORVAK_SOURCE_DIR) + "/docs/control-file.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string manual = text.str();
  std::vector<SRow> rows;
  std::size_t at = manual.find("\n## Troubleshooting\n");
  if (at == std::string::npos) return rows;
  std::istringstream lines(manual.substr(at + 1));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("| \"", 0) != 0) continue;
    const std::size_t split = line.find(" | ", 2);
    if (split == std::string::npos) continue;
    SRow row;
    const std::string first = line.substr(2, split - 2);
    // "..." or "..." : the quotes of the first column.
    for (std::size_t q = first.find('"'); q != std::string::npos;) {
      std::size_t end = first.find("\" or \"", q + 1);
      if (end == std::string::npos) end = first.rfind('"');
      row.Messages.push_back(first.substr(q + 1, end - q - 1));
      q = end + 1 < first.size() && first.compare(end, 6, "\" or \"") == 0 ? end + 5
                                                                             : std::string::npos;
    }
    row.Causes = line.substr(split + 3);
    rows.push_back(row);
  }
  return rows;
}

// A quote of the table fits a printed message when its pieces around "..." appear in order,
// the first at the start unless the quote starts with "...".
bool Fits(const std::string& quote, const std::string& message) {
  std::size_t pos = 0;
  std::size_t from = 0;
  bool anchored = true;
  while (from <= quote.size()) {
    std::size_t gap = quote.find("...", from);
    const std::string piece = quote.substr(from, gap == std::string::npos ? gap : gap - from);
    if (!piece.empty()) {
      const std::size_t found = message.find(piece, pos);
      if (found == std::string::npos || (anchored && found != pos)) return false;
      pos = found + piece.size();
    }
    if (gap == std::string::npos) return !anchored || pos == message.size();
    anchored = false;
    from = gap + 3;
  }
  return true;
}

const char* const kHead =
    "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"
    "begin_hp; hg_size = 100 [0]; end_hp;\n";
const char* const kFounders =
    "begin_founder; male [n = 2, pop = \"hp\"]; female [n = 2, pop = \"hp\"]; end_founder;\n";
const char* const kChrom =
    "begin_chr = 1; chrlen = 100; nmloci = 2; mpos = rnd; nma = all 2; maf = eql;\n"
    "nqloci = 1; qpos = rnd; nqa = all 2; qaf = eql; qae = rnd;\n";
const std::string kGenome = std::string("begin_genome;\n") + kChrom + "end_chr;\nend_genome;\n";

// A control file whose population block (from line 3) is `pop`, followed by `genome`.
std::string File(const std::string& pop, const std::string& genome = kGenome) {
  return kHead + pop + genome;
}

// A population block in the layout of the examples: its statements on line 3, the founders on
// line 4, the output block on line 5 and end_pop on line 6.
std::string Block(const std::string& statements, const std::string& output,
                  const std::string& end = "end_pop;\n") {
  return "begin_pop = \"p\"; " + statements + "\n" + kFounders + output + end;
}

struct SMistake {
  const char* What;
  std::string Text;
  int Line;             // the line the report points at; 0: a stop that names no line
  std::string Message;  // the message printed there
  std::string Cause;    // the words of the message's row that name the mistake
};

}  // namespace

TEST(Troubleshooting, EachCommonMistakeIsNamedInTheRowOfItsMessage) {
  const std::string out = "begin_popoutput; data; end_popoutput;\n";
  const std::string illegal = "Error - Illegal statement";
  const std::string notValid = "Error - Statement is not valid or it is used out of proper order";
  const std::string ends =
      "Error - The control file ends before all required sections and statements are given";
  const std::string lastOut =
      "In a population block that ends with its output block (the layout of the examples)";
  const std::string noFounders = "begin_pop = \"p\"; ng = 1; ls = 1;\n\n" + out + "end_pop;\n";
  const SMistake cases[] = {
      // Required statements missing from a block that ends with its output block.
      {"no ng before an output block", File(Block("ls = 1;", out)), 6, illegal,
       lastOut + ": `ng`, `ls` or the founder block missing (reported at `end_pop`)"},
      {"no ls before an output block", File(Block("ng = 1;", out)), 6, illegal,
       lastOut + ": `ng`, `ls` or the founder block missing (reported at `end_pop`)"},
      {"no founder block before an output block", File(noFounders), 6, illegal,
       lastOut + ": `ng`, `ls` or the founder block missing (reported at `end_pop`)"},
      {"no ng without an output block", File(Block("ls = 1;", "")), 5, notValid,
       "or at `end_pop` of a population block without an output block"},
      // Missing ends.
      {"no end_popoutput", File(Block("ng = 1; ls = 1;", "begin_popoutput; data;\n")), 6,
       illegal, "a missing `end_popoutput` (reported at `end_pop`)"},
      {"no end_pop after the output block", File(Block("ng = 1; ls = 1;", out, "")), 6, illegal,
       "a missing `end_pop` after `end_popoutput` (reported at the next `begin_pop` or at "
       "`begin_genome`)"},
      {"no end_pop without an output block", File(Block("ng = 1; ls = 1;", "", "")), 5, notValid,
       "`end_pop` of a block without an output block (reported at the next block keyword;"},
      {"no end_founder before end_pop",
       File("begin_pop = \"p\"; ng = 1; ls = 1;\nbegin_founder; male [n = 2, pop = \"hp\"];\n"
            "end_pop;\n"),
       5, notValid, "a missing `end_founder` (reported at the next statement:"},
      {"no end_founder before a population statement",
       File("begin_pop = \"p\"; ng = 1;\nbegin_founder; male [n = 2, pop = \"hp\"];\n"
            "ls = 1;\nend_pop;\n"),
       5, notValid, "the first population statement after the founder lines, or `end_pop`)"},
      {"no end_output", File(Block("ng = 1; ls = 1;", ""), kGenome + "begin_output; hp_stat;\n"),
       11, notValid, "a missing `end_output` at `begin_output`)"},
      // Lists of generations.
      {"a word after a list of generations",
       File(Block("ng = 1; ls = 1;", "begin_popoutput; data /gen 0 1 x; end_popoutput;\n")), 5,
       "Error - The specified value must be an integer between 0 and 2000",
       "a word after a list of generations or chromosomes (`data /gen 0 1 x;`"},
      {"a value without its option word",
       File(Block("ng = 1; ls = 1;", "begin_popoutput; data 1; end_popoutput;\n")), 5,
       "Parse error", "a value where `/` and an option word belong (`data 1;`"},
      // Files that end early.
      {"the file ends inside a population block", File(Block("ng = 1; ls = 1;", "", ""), ""), 3,
       notValid, "a file that ends inside a population block (reported at its `begin_pop`"},
      {"the file ends inside a population's output block",
       File(Block("ng = 1; ls = 1;", "begin_popoutput; data;\n", ""), ""), 5, notValid,
       "or at `begin_popoutput` when the output block is left open)"},
      {"the file ends inside a second chromosome block",
       File(Block("ng = 1; ls = 1;", out), std::string("begin_genome;\n") + kChrom + "end_chr;\n" +
                                               kChrom),
       11, notValid,
       "inside the second or a later chromosome block (reported at its `begin_chr`)"},
      {"the file ends inside the first chromosome block",
       File(Block("ng = 1; ls = 1;", out), std::string("begin_genome;\n") + kChrom), 9, ends,
       "a file that ends inside the first chromosome block"},
      {"the file ends inside the founder block",
       File("begin_pop = \"p\"; ng = 1; ls = 1;\nbegin_founder; male [n = 2, pop = \"hp\"];\n",
            ""),
       0, "Error - end_founder cannot be found in parameter file!",
       "a file that ends inside the founder block after a whole founder line"},
      {"the file ends in a list without its ;", "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"
                                                 "begin_hp; hg_size = 100 [0]\n",
       0, "Error - ; cannot be found in parameter file!",
       "a last `hg_size` or `data /gen 1` without its `;`"},
      {"no end_genome",
       File(Block("ng = 1; ls = 1;", out), "begin_genome;\n" + std::string(kChrom) + "end_chr;\n"),
       10, ends, "after its last `end_chr` (a missing `end_chr` or `end_genome`"},
      // Statements given twice.
      {"an output statement given twice",
       File(Block("ng = 1; ls = 1;", "begin_popoutput; data; data; end_popoutput;\n")), 5, illegal,
       "An output statement given twice (`data; data;`, reported at the second)"},
      {"a population statement given twice", File(Block("ng = 1; ls = 1; ng = 2;", out)), 3,
       notValid, "a statement given twice where once is allowed"},
  };
  const std::vector<SRow> rows = TroubleshootingRows();
  ASSERT_GT(rows.size(), 5u) << "the troubleshooting table was not found";
  reader_test::CTempDir dir;
  for (const SMistake& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = dir.Write("mistake.prm", c.Text);
    const auto r = reader_test::RunPlainInChild([&path] {
      auto m = reader_test::ReadAndMatch(path);
      reader_test::ReportMarks(m);
    });
    EXPECT_EQ(r.Status, 1);
    const std::string head =
        (c.Line ? "Line " + std::to_string(c.Line) + " : " : std::string()) + c.Message + "\n";
    ASSERT_EQ(r.Err.substr(0, head.size()), head) << r.Err;
    const SRow* row = nullptr;
    for (const SRow& candidate : rows)
      for (const std::string& quote : candidate.Messages)
        if (!row && Fits(quote, c.Message)) row = &candidate;
    ASSERT_NE(row, nullptr) << "no row of the table for \"" << c.Message << "\"";
    EXPECT_NE(row->Causes.find(c.Cause), std::string::npos)
        << "the row of \"" << c.Message << "\" does not name: " << c.Cause << "\nrow: "
        << row->Causes;
  }
}
