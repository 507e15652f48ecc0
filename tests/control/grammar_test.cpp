// The built-in grammar text, the terminal test, and the valid control files under
// tests/fixtures that between them use every statement, option and alternative.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "control/action_codes.h"
#include "reader_harness.h"

using reader_test::Marks;
using reader_test::ReadAndMatch;
using Strings = std::vector<std::string>;

TEST(Grammar, TextHasItsLengthAndNoBlank) {
  CLex lex;
  lex.MakeUpGramBuf();
  ASSERT_NE(lex.Grammar, nullptr);
  EXPECT_EQ(std::strlen(lex.Grammar), 7645u);
  EXPECT_EQ(std::strpbrk(lex.Grammar, " \t\n"), nullptr);
  EXPECT_EQ(std::string(lex.Grammar, 12), "<3{<0{%3E24{");
  const std::string tail = "<3{%3E24{end_output}<3E7{;}}}";
  EXPECT_EQ(std::string(lex.Grammar).substr(7645 - tail.size()), tail);
}

TEST(Grammar, AddToGramDropsLayoutAndReplacesTheText) {
  CLex lex;
  lex.AddToGram("<3{ a", "\tb\n", "}", "");
  EXPECT_STREQ(lex.Grammar, "<3{ab}");
  lex.AddToGram("x", "");
  EXPECT_STREQ(lex.Grammar, "x");
}

TEST(Grammar, TerminalTest) {
  struct Case {
    const char* token;
    const char* terminal;
    bool pass;
  };
  const Case cases[] = {
      {"\"abc\"", "string", true},
      {"\"", "string", true},
      {"\"abc", "string", false},
      {"abc", "string", false},
      {"10", "inte_1_20000", true},
      {"20000", "inte_1_20000", true},
      {"25000", "inte_1_20000", false},
      {"0", "inte_1_20000", false},
      {"abc", "inte_1_20000", false},
      {"2.5", "inte_1_20000", false},
      {"1e3", "inte_1_20000", false},
      {"99999999999", "inte_0_2000", false},
      {"-1", "inte_0_2000", false},
      {"0.5", "nume_0_1", true},
      {"1e-1", "nume_0_1", true},
      {"-1e-1", "nume_0_1", false},
      {"1.5", "nume_0_1", false},
      {"1..5", "nume_0_1", false},
      {"0.5x", "nume_0_1", false},
      {"-1", "nume_-1_5", true},
      {"-1.5", "nume_-1_5", false},
      {"0.0005", "nume_0.001_0.499", false},
      {"0.001", "nume_0.001_0.499", true},
      {"123e5", "nume_7_7", true},
      {"12a", "nume_7_7", false},
      {"abc1.2", "varn", true},
      {"1abc", "varn", false},
      {"a_b", "varn", false},
      {"1abc", "alphnu", true},
      {"a-b", "alphnu", false},
      {"\"hp\"", "\"hp\"", true},
      {"\"HP\"", "\"hp\"", false},
      {"nrep", "nrep", true},
      {"nrep1", "nrep", false},
  };
  CLex lex;
  for (const Case& c : cases)
    EXPECT_EQ(lex.MyTokenCmp(c.token, c.terminal), c.pass) << c.token << " vs " << c.terminal;
}

TEST(Grammar, BadTerminalsStopTheRun) {
  struct Case {
    const char* terminal;
    const char* message;
  };
  const Case cases[] = {
      {"nume_5", "Error - Internal Error in lexer!\n"},
      {"inte_5", "Error - Internal Error in lexer!\n"},
      {"", "Error - Unexpected Error in MyStrCmp Function!\n"},
  };
  for (const Case& c : cases) {
    const auto r = reader_test::RunPlainInChild([&] {
      CLex lex;
      lex.MyTokenCmp("1", c.terminal);
    });
    EXPECT_EQ(r.Status, 1) << c.terminal;
    EXPECT_EQ(r.Err.rfind(c.message, 0), 0u) << r.Err;
  }
}

TEST(Grammar, AcceptsTheCoverageFiles) {
  for (const char* name : {"minimal.prm", "full_a.prm", "full_b.prm", "full_c.prm"}) {
    SCOPED_TRACE(name);
    auto m = ReadAndMatch(std::string(ORVAK_FIXTURES) + "/" + name);
    EXPECT_TRUE(m.Result);
    EXPECT_EQ(m.Lex->Cur, nullptr);
    EXPECT_EQ(m.Lex->NoErr, 0u);
    EXPECT_EQ(Marks(*m.Lex), Strings{});
  }
}

// Every action code of the grammar is used by at least one coverage file, so the files
// reach every statement, option and alternative that carries a value into the parameters.
TEST(Grammar, CoverageFilesReachEveryActionCode) {
  CLex lex;
  lex.MakeUpGramBuf();
  std::set<int> inGrammar;
  for (const char* p = lex.Grammar; *p; ++p) {
    if ((*p != '<' && *p != '%') || !std::isdigit(static_cast<unsigned char>(p[1]))) continue;
    for (const char* q = p + 2; *q && *q != '{'; ++q)
      if (*q == 'A') inGrammar.insert(std::atoi(q + 1));
  }
  std::set<int> used;
  for (const char* name : {"minimal.prm", "full_a.prm", "full_b.prm", "full_c.prm"}) {
    auto m = ReadAndMatch(std::string(ORVAK_FIXTURES) + "/" + name);
    for (const SCom* t = m.Lex->Head; t; t = t->Next)
      if (t->Action != ActNone) used.insert(t->Action);
  }
  std::vector<int> missing;
  for (int a : inGrammar)
    if (!used.count(a)) missing.push_back(a);
  EXPECT_EQ(missing, std::vector<int>{});
  EXPECT_EQ(inGrammar.size(), 180u - 19u);  // 19 codes are not used
}

// Words that several alternatives share leave the action code of the alternative that
// matched as a whole.
TEST(Grammar, AlternativesLeaveTheirActionCodes) {
  auto pop = [](const char* st) {
    reader_test::SParts p;
    p.Pop = st;
    return p;
  };
  auto founders = [](const char* st) {
    reader_test::SParts p;
    p.Founders = st;
    return p;
  };
  struct Case {
    const char* name;
    reader_test::SParts parts;
    int line;
    Strings texts;  // tokens of that line to look at, in order
    std::vector<int> actions;
  };
  const Case cases[] = {
      {"minf cped", pop("md = minf cped;"), 5, {"minf", "cped"}, {ActMd, ActMdCped}},
      {"maxf", pop("md = maxf;"), 5, {"maxf"}, {ActMd}},
      {"p_assort by ebv", pop("md = p_assort /ebv;"), 5, {"p_assort", "ebv"},
       {ActMd, ActMdAssortBy}},
      {"sr one rate", pop("sr = 0.5;"), 5, {"=", "0.5", ";"}, {ActSrEq, ActRrRate, ActRrEnd}},
      {"dr rate and change", pop("dr = 0.5 0.1 /e;"), 5, {"=", "0.5", "0.1", "e", ";"},
       {ActDrEq, ActRrRate, ActRrChange, ActRrE, ActRrEnd}},
      {"sr generation pairs", pop("sr = 0.5 [1] 0.3 [2];"), 5, {"0.5", "1", "0.3", "2", ";"},
       {ActRrRateG, ActRrGen, ActRrRateG, ActRrGen, ActRrEndG}},
      {"sr generation triples", pop("sr = 0.5 0.1 [1] /e;"), 5, {"0.5", "0.1", "1", "e", ";"},
       {ActRrRateG, ActRrChangeG, ActRrGen, ActRrE, ActRrEndG}},
      {"accuracies female first", pop("ebv_est = accur_female 0.5 accur_male 0.7;"), 5,
       {"0.5", "0.7"},
       {ActEbvAccurFemale, ActEbvAccurMale}},
      {"one accuracy", pop("ebv_est = accur 0.5 /true_av;"), 5, {"0.5", "true_av"},
       {ActEbvAccur, ActEbvTrueAv}},
      {"quoted hp with a generation is a population name",
       founders("begin_founder; male [n = 2, pop = \"hp\", gen = 1]; "
                "female [n = 2, pop = \"hp\"]; end_founder;"),
       4, {"\"hp\"", "1", "\"hp\""}, {ActFounderPop, ActFounderGen, ActFounderHp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reader_test::CTempDir dir;
    auto m = ReadAndMatch(dir.Write("t.prm", reader_test::ControlFile(c.parts)));
    ASSERT_EQ(Marks(*m.Lex), Strings{});
    std::vector<int> got;
    size_t k = 0;
    for (const SCom* t = m.Lex->Head; t && k < c.texts.size(); t = t->Next)
      if (t->Line == c.line && c.texts[k] == t->Text) {
        got.push_back(t->Action);
        ++k;
      }
    EXPECT_EQ(got, c.actions);
  }
}
