// Reading the control file into tokens.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "reader_harness.h"

using reader_test::CTempDir;
using reader_test::RunPlainInChild;
using Strings = std::vector<std::string>;

namespace {

struct STokens {
  Strings Texts;
  std::vector<std::pair<int, int>> Where;  // line, column
  Strings Starts;                          // texts of the statement starts
};

STokens Tokenize(const std::string& text) {
  CTempDir dir;
  CLex lex;
  const std::string path = dir.Write("t.prm", text);
  std::snprintf(lex.FileName, sizeof lex.FileName, "%s", path.c_str());
  lex.ReadParamFile();
  STokens out;
  for (const SCom* t = lex.Head; t; t = t->Next) {
    out.Texts.emplace_back(t->Text);
    out.Where.emplace_back(t->Line, t->Col);
    if (t->StmtStart) out.Starts.emplace_back(t->Text);
    EXPECT_EQ(t->Action, -1);
    EXPECT_EQ(t->ErrCode, 0);
    EXPECT_EQ(t->ErrPattern, nullptr);
  }
  if (lex.Head) {
    EXPECT_EQ(lex.Tail->Next, nullptr);
  }
  return out;
}

}  // namespace

TEST(Tokenizer, SplitsWordsAndSingleCharacters) {
  struct Case {
    const char* name;
    const char* text;
    Strings want;
  };
  const Case cases[] = {
      {"no blanks", "nrep=10;\n", {"nrep", "=", "10", ";"}},
      {"capitals and blanks", "NREP  =\t10 ;\n", {"nrep", "=", "10", ";"}},
      {"size list", "hg_size=1000[0];\n", {"hg_size", "=", "1000", "[", "0", "]", ";"}},
      {"numbers and keywords", "x = -0.5 1e-5 r1_mpos_g;\n",
       {"x", "=", "-0.5", "1e-5", "r1_mpos_g", ";"}},
      {"word slash word", "ld/maft/chr\n", {"ld", "/", "maft", "/", "chr"}},
      {"other characters", "a,b[c]#d\n", {"a", ",", "b", "[", "c", "]", "#", "d"}},
      {"quoted title", "title = \"My Run  One\";\n", {"title", "=", "\"My Run  One\"", ";"}},
      {"quote closed by semicolon", "seed = \"abc;\n", {"seed", "=", "\"abc", ";"}},
      {"quote open at line end", "t = \"a b\nnrep = 1;\n",
       {"t", "=", "\"a b", "nrep", "=", "1", ";"}},
      {"quote open, next line quoted", "t = \"a\n\"b\";\n", {"t", "=", "\"a", "\"b\"", ";"}},
      {"semicolon runs collapse", "a;;; b ; ;c;\n", {"a", ";", "b", ";", "c", ";"}},
      {"line comment", "a = 1; // b = 2;\nc;\n", {"a", "=", "1", ";", "c", ";"}},
      {"slashes inside quotes", "s = \"x//y\";\n", {"s", "=", "\"x//y\"", ";"}},
      {"block comment inside quotes", "s = \"a/* c */b\";\n", {"s", "=", "\"a b\"", ";"}},
      {"block comment splits words", "ab/*x*/cd\n", {"ab", "cd"}},
      {"carriage returns", "a = 1;\r\nb;\r\n", {"a", "=", "1", ";", "b", ";"}},
      {"only comments", "// nothing\n/* at\nall */\n", {}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokenize(c.text).Texts, c.want);
  }
}

TEST(Tokenizer, RecordsLineAndColumn) {
  const STokens t = Tokenize(
      "nrep = 1;\n"
      "  /* a comment\n"
      "   over lines */ h2 = 0.5;\n"
      "\tx;// tail\n"
      "y /* c */ z\n");
  const Strings want = {"nrep", "=", "1", ";", "h2", "=", "0.5", ";", "x", ";", "y", "z"};
  ASSERT_EQ(t.Texts, want);
  const std::vector<std::pair<int, int>> where = {{1, 1},  {1, 6},  {1, 8},  {1, 9},
                                                  {3, 18}, {3, 21}, {3, 23}, {3, 26},
                                                  {4, 2},  {4, 3},  {5, 1},  {5, 11}};
  EXPECT_EQ(t.Where, where);
}

TEST(Tokenizer, MarksStatementStarts) {
  const STokens t = Tokenize("a = 1;;; b c ; d\n");
  EXPECT_EQ(t.Starts, (Strings{"a", "b", "d"}));
}

TEST(Tokenizer, RefusesOverlongTokens) {
  struct Case {
    const char* name;
    std::string text;
    bool refused;
    int column;
  };
  const std::string longest(CLex::kMaxToken, 'a');
  const Case cases[] = {
      {"longest word", "x = " + longest + ";\n", false, 0},
      {"word one longer", "x = " + longest + "a;\n", true, 5},
      {"quoted text one longer", "title = \"" + std::string(CLex::kMaxToken, 'b') + "\";\n",
       true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunPlainInChild([&] { Tokenize(c.text); });
    if (c.refused) {
      EXPECT_EQ(r.Status, 1);
      const std::string want = "Error - Line 1 : a token that starts in column " +
                               std::to_string(c.column) + " is longer than 1999 characters.\n";
      EXPECT_EQ(r.Err.rfind(want, 0), 0u)
          << r.Err.substr(0, 200);
    } else {
      EXPECT_EQ(r.Status, 0) << r.Err.substr(0, 200);
    }
  }
}

TEST(Tokenizer, RefusesAFileThatIsNotRegular) {
  CTempDir dir;
  const std::string fifo = dir.Path() + "/pipe.prm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto r = RunPlainInChild([&] {
    CLex lex;
    std::snprintf(lex.FileName, sizeof lex.FileName, "%s", fifo.c_str());
    lex.ReadParamFile();
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err.rfind("Error - Control file [" + fifo +
                            "] is not a regular file; it must be read more than once.\n", 0),
            0u)
      << r.Err;
}
