#include "selection_harness.h"

#include <gtest/gtest.h>

#include <sstream>

#include "control/lex.h"
#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "support/read_control.h"

namespace selection_test {

std::string ControlFile(int ng, const std::string& statements) {
  return "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = 100 [0] 100 [10];\nend_hp;\n"
         "begin_pop = \"p\";\n  ng = " +
         std::to_string(ng) +
         ";\n"
         "  begin_founder;\n"
         "    male [n = 10, pop = \"hp\"];\n"
         "    female [n = 20, pop = \"hp\"];\n"
         "  end_founder;\n"
         "  ls = 2;\n" +
         statements +
         "end_pop;\n"
         "begin_genome;\n"
         "  begin_chr = 1;\n"
         "    chrlen = 100;\n    nmloci = 20;\n    mpos = rnd;\n    nma = all 2;\n"
         "    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
         "    qaf = eql;\n    qae = rnd;\n"
         "  end_chr;\n"
         "end_genome;\n";
}

std::unique_ptr<SimClass<unsigned char>> Translate(const std::string& text) {
  PlainTags();
  orvak_test::TempDir dir;
  const std::string path = dir.Write("control.prm", text);
  CErrMsg msgs;
  CLex lex;
  lex.ErrMsg = &msgs;
  if (!orvak_test::MatchedCleanly(lex, path)) {
    ADD_FAILURE() << "the grammar refused:\n" << text;
    return nullptr;
  }
  auto sim = std::make_unique<SimClass<unsigned char>>();
  sim->RetrieveParam(&lex);
  return sim;
}

orvak_test::RunResult TranslateInChild(const std::string& text) {
  orvak_test::TempDir dir;
  const std::string path = dir.Write("control.prm", text);
  return orvak_test::RunInChild([&] {
    PlainTags();
    CErrMsg msgs;
    CLex lex;
    lex.ErrMsg = &msgs;
    if (!orvak_test::MatchedCleanly(lex, path)) return 2;
    auto sim = std::make_unique<SimClass<unsigned char>>();
    sim->RetrieveParam(&lex);
    return 0;
  });
}

}  // namespace selection_test
