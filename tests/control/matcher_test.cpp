// The matcher: which tokens it marks, and with which code, for files that break the
// statement language in one place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/action_codes.h"
#include "reader_harness.h"

using reader_test::ControlFile;
using reader_test::CTempDir;
using reader_test::Marks;
using reader_test::ReadAndMatch;
using reader_test::SParts;
using Strings = std::vector<std::string>;

namespace {

SParts WithGlobal(const std::string& s) {
  SParts p;
  p.Global = s;
  return p;
}
SParts WithPop(const std::string& s) {
  SParts p;
  p.Pop = s;
  return p;
}
SParts WithGenome(const std::string& s) {
  SParts p;
  p.Genome = s;
  return p;
}
SParts WithFounders(const std::string& s) {
  SParts p;
  p.Founders = s;
  return p;
}
SParts WithChrom(const std::string& s) {
  SParts p;
  p.Chrom = s;
  return p;
}

struct SMarkCase {
  const char* name;
  SParts parts;
  Strings marks;  // "text:code" of every marked token, in file order
};

void CheckMarks(const SMarkCase& c) {
  SCOPED_TRACE(c.name);
  CTempDir dir;
  auto m = ReadAndMatch(dir.Write("t.prm", ControlFile(c.parts)));
  EXPECT_EQ(Marks(*m.Lex), c.marks);
}

}  // namespace

TEST(Matcher, AcceptsOrderFreeAndOptionalForms) {
  const SMarkCase cases[] = {
      {"global statements in any order", WithGlobal("phvar = 1; qtlh2 = 0.1; nrep = 1; h2 = 0.3;"),
       {}},
      {"accur_female before accur_male", WithPop("ebv_est = accur_female 0.5 accur_male 0.7;"), {}},
      {"minf followed by cped without a slash", WithPop("md = minf cped;"), {}},
      {"cld q m", WithChrom("cld = q m;"), {}},
      {"cld mq", WithChrom("cld = mq;"), {}},
      {"system with /nrep",
       WithGlobal("nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1; system = \"ls\" /nrep;"), {}},
      {"genome statement after the chromosome blocks", WithGenome("mean_crossover = 1;"), {}},
      {"genome statement given twice", WithGenome("mean_crossover = 1; mean_crossover = 2;"), {}},
      {"sr with every form", WithPop("sr = 0.5 0.1 [1] 0.3 0.2 [2] /e; dr = 0.5 [1] 0.2 [2];"), {}},
      {"1e-1 as a number", WithGlobal("nrep = 1; h2 = 1e-1; qtlh2 = 0.1; phvar = 1;"), {}},
  };
  for (const auto& c : cases) CheckMarks(c);
}

TEST(Matcher, MarksTheFirstTerminalATokenFailed) {
  const SMarkCase cases[] = {
      {"nrep not an integer", WithGlobal("nrep = abc; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"),
       {"abc:4"}},
      {"nrep out of range", WithGlobal("nrep = 25000; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"),
       {"25000:4"}},
      {"nrep 2.5", WithGlobal("nrep = 2.5; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"), {"2.5:4"}},
      {"h2 with two minus signs", WithGlobal("nrep = 1; h2 = -1e-1; qtlh2 = 0.1; phvar = 1;"),
       {"-1e-1:23"}},
      {"global statement given twice",
       WithGlobal("nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1; nrep = 2;"),
       {"nrep:24"}},
      {"missing '='", WithGlobal("nrep 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"), {"1:5"}},
      {"founder line without brackets",
       WithFounders("begin_founder; male n = 5, pop = \"hp\"]; end_founder;"),
       {"n:1"}},
      {"cld m m", WithChrom("cld = m m;"), {"m:25"}},
      {"ld nmrk below its range", WithPop("begin_popoutput; ld /nmrk 100; end_popoutput;"),
       {"100:4"}},
      {"accur_male alone", WithPop("ebv_est = accur_male 0.7;"), {";:25"}},
      {"nma all with two numbers",
       WithGenome("begin_chr = 1; chrlen = 10; nmloci = 1; mpos = rnd; nma = all 2 3; maf = eql; "
                  "nqloci = 0; qpos = rnd; nqa = all 2; qaf = eql; qae = rnd; end_chr;"),
       {"3:7"}},
      // "HP" is no literal "hp": it is taken as a population name, which needs a generation.
      {"quoted HP", WithFounders("begin_founder; male [n = 2, pop = \"HP\"]; end_founder;"),
       {"]:1"}},
  };
  for (const auto& c : cases) CheckMarks(c);
}

TEST(Matcher, KeepsTheFailedTerminalOnTheToken) {
  CTempDir dir;
  const SParts global = WithGlobal("nrep = abc; h2 = 0.3; qtlh2 = 0.1; phvar = 1;");
  auto m = ReadAndMatch(dir.Write("t.prm", ControlFile(global)));
  const SCom* t = m.Lex->Head;
  while (t && std::string(t->Text) != "abc") t = t->Next;
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->ErrPattern, nullptr);
  const std::string pattern(t->ErrPattern);
  EXPECT_EQ(pattern.substr(0, pattern.find('}')), "inte_1_20000");
  EXPECT_EQ(m.Lex->FirstFail, t);
}

// A file that stops cleanly before a required section leaves no mark on any token; the
// reader then reports the missing part itself rather than letting the run go on.
TEST(Matcher, FileEndingBeforeARequiredSectionIsCounted) {
  CTempDir dir;
  auto m = ReadAndMatch(dir.Write("t.prm", "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"));
  EXPECT_FALSE(m.Result);
  EXPECT_EQ(Marks(*m.Lex), Strings{});
  EXPECT_EQ(m.Lex->NoErr, 1u);
}

// Tokens after the end of the grammar are marked, the first of them only.
TEST(Matcher, MarksTheFirstTokenAfterTheGrammar) {
  CTempDir dir;
  SParts p;
  p.Output = "begin_output; end_output; hp_stat; attach_rep;";
  auto m = ReadAndMatch(dir.Write("t.prm", ControlFile(p)));
  EXPECT_TRUE(m.Result);
  EXPECT_EQ(Marks(*m.Lex), Strings{"hp_stat:17"});
}
