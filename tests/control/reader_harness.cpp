#include "reader_harness.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "support/run_binary.h"

namespace reader_test {

std::string ControlFile(const SParts& parts) {
  return parts.Global + "\n" + parts.Hp + "\n" +
         "begin_pop = \"p\"; ng = 2; ls = 2;\n" +
         parts.Founders + "\n" + parts.Pop + "\n" +
         "end_pop;\n"
         "begin_genome; begin_chr = 1; chrlen = 100; nmloci = 2; mpos = rnd; nma = all 2; "
         "maf = eql;\n"
         "nqloci = 1; qpos = rnd; nqa = all 2; qaf = eql; qae = rnd; " +
         parts.Chrom + " end_chr;\n" + parts.Genome + "\n" +
         "end_genome;\n" + parts.Output + "\n";
}

std::vector<std::string> Texts(const CLex& lex) {
  std::vector<std::string> out;
  for (const SCom* t = lex.Head; t; t = t->Next) out.emplace_back(t->Text);
  return out;
}

std::vector<std::string> Marks(const CLex& lex) {
  std::vector<std::string> out;
  for (const SCom* t = lex.Head; t; t = t->Next)
    if (t->ErrCode != 0) out.push_back(std::string(t->Text) + ":" + std::to_string(t->ErrCode));
  return out;
}

std::string Closing() {
  return "Error(s) detected in the control file!\nError - There may be more errors.\n";
}

}  // namespace reader_test
