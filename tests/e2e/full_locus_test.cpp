// A locus whose codes are all taken keeps mutating: it gives back the codes the current
// generation no longer carries, in either code width, and both widths write the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

std::string Control(const std::string& hp, int markers, const std::string& nma,
                    const std::string& mutation, bool alleleLabel) {
  e2e::SmallControl c;
  c.HgSize = hp;
  c.Pop = "  ng = 1;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
          "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n";
  c.PopOutput = "    genotype;\n    allele_freq;\n";
  c.Genome = "  mmutr = " + mutation + ";\n  qmutr = 0.01 /recurrent;\n";
  c.Chroms = {e2e::ChrBlock({{"chrlen", "chrlen = 50;"},
                             {"nmloci", "nmloci = " + std::to_string(markers) + ";"},
                             {"nma", "nma = " + nma + ";"}})};
  if (alleleLabel) c.Output = "  allele_label;\n";
  return c.Text();
}

// The figure printed after `label` on the console, without its thousands separators.
long Figure(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (std::size_t k = out.find(':', at) + 1; k < out.size() && out[k] != '\n'; ++k)
    if (out[k] >= '0' && out[k] <= '9') digits += out[k];
  return digits.empty() ? -1 : std::stol(digits);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct FullCase {
  const char* name;
  std::string hp;
  int markers;
  std::string nma;
  std::string mutation;
  std::vector<std::vector<std::string>> widths;  // the runs to make; all write the same files
  std::vector<bool> labels;                      // with and/or without `allele_label`
};

// Every marker starts with all 255 codes of the 8-bit build while 100 animals carry at most
// 200 of them; a 16-bit locus uses up its 65535 codes by mutation alone while drift keeps only
// a few dozen alleles.
const FullCase kFullCases[] = {
    {"255 alleles listed", "100 [0] 100 [120]", 3, "all 255", "0.01",
     {{"-o"}, {"-16bit", "-o"}}, {false, true}},
    // Labels stop at 65250 by design, so this one runs without them.
    {"16-bit codes used up", "400 [0] 400 [8300]", 1, "all 2", "0.01", {{"-16bit", "-o"}},
     {false}},
};

TEST(FullLocus, KeepsMutatingAndBothWidthsWriteTheSameFiles) {
  for (const FullCase& c : kFullCases) {
    for (bool alleleLabel : c.labels) {
      SCOPED_TRACE(testing::Message() << c.name << (alleleLabel ? ", with labels" : ""));
      std::vector<e2e::Run> runs;
      for (const auto& args : c.widths) {
        TempDir dir;
        runs.push_back(e2e::RunControl(dir, "run.prm",
                                       Control(c.hp, c.markers, c.nma, c.mutation, alleleLabel),
                                       e2e::SeedFileText(1414), "out", args, 300));
        const auto& r = runs.back().Result;
        ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
        EXPECT_GT(Figure(r.Out, "No. marker mutation events"), 0);
        EXPECT_EQ(r.Out.find("mutation events were ignored"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Err.find("mutation events were ignored"), std::string::npos) << r.Err;
        // Freeing the codes of one locus is silent; only the closing re-indexing shows.
        EXPECT_EQ(Count(r.Out, "Indexing alleles"), 1u);
        EXPECT_EQ(runs.back().Files.count("p_freq_mrk_001.txt"), 1u);
      }
      for (std::size_t k = 1; k < runs.size(); ++k) {
        EXPECT_EQ(Figure(runs[k].Result.Out, "No. marker mutation events"),
                  Figure(runs[0].Result.Out, "No. marker mutation events"));
        e2e::ExpectSameFiles(runs[0].Files, runs[k].Files);
      }
    }
  }
}

}  // namespace
