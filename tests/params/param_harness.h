#pragma once
// Helpers for the parameter-translation tests: a control file assembled from replaceable
// sections, translation in this process or in a child process with its standard error
// captured, and the report a user sees for an error at a given place of the file.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "control/lex.h"
#include "foundation/err_msg.h"
#include "sim/sim_class.h"
#include "support/run_binary.h"

namespace param_test {

// A valid control file; each test replaces the section it is about.
struct SFile {
  std::string Global = "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 2;\n";
  std::string Hp = "hg_size = 100 [0] 100 [10];\n";
  std::string Pops =
      "begin_pop = \"p1\";\nng = 2;\nbegin_founder;\nmale [n = 10, pop = \"hp\"];\n"
      "female [n = 20, pop = \"hp\"];\nend_founder;\nls = 2;\nend_pop;\n";
  std::string Genome;  // genome-level statements before the chromosome blocks
  std::string Chroms =
      "begin_chr = 1;\nchrlen = 100;\nnmloci = 20;\nmpos = rnd;\nnma = all 2;\nmaf = eql;\n"
      "nqloci = 2;\nqpos = rnd;\nnqa = all 2;\nqaf = eql;\nqae = rnd;\nend_chr;\n";
  std::string Output;  // statements inside begin_output/end_output; none: no section

  std::string Text() const;
};

// A fresh temporary folder; removed with its files at destruction.
using CTempDir = orvak_test::TempDir;

// A translated control file and everything it depends on.
template <class T>
struct STranslated {
  std::unique_ptr<CTempDir> Dir;
  std::unique_ptr<CErrMsg> Msgs;
  std::unique_ptr<CLex> Lex;
  std::unique_ptr<SimClass<T>> Sim;
};

// Reads and matches the file (a file the grammar refuses fails the test), then translates it.
template <class T>
STranslated<T> Translate(const std::string& text);
template <class T>
STranslated<T> TranslateFile(const std::string& path);

using SChildResult = orvak_test::RunResult;
// Translation in a child process (plain message tags); 16-bit allele codes when wide is set.
SChildResult TranslateInChild(const std::string& text, bool wide = false);
SChildResult TranslateFileInChild(const std::string& path, bool wide = false);

// The report of a control-file error at the token that `at` begins with, found as the only
// occurrence of `at` in text: line, message, source line, caret, and the closing lines.
std::string ErrorReport(const std::string& text, const std::string& at, const std::string& message,
                        bool caret = true);
// What Abort writes before its own ending.
std::string AbortText(const std::string& message);
// Success when the child stopped with status 1 and its standard error begins with want.
::testing::AssertionResult StoppedWith(const SChildResult& r, const std::string& want);

}  // namespace param_test
