#include "selection_harness.h"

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
  orvak_test::TempDir dir;
  return orvak_test::Translate(dir, text);
}

}  // namespace selection_test
