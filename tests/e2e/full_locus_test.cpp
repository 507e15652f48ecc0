// A locus whose codes are all taken keeps mutating: it gives back the codes the current
// generation no longer carries, in either code width, and both widths write the same files,
// also once the allele labels run out.
#include <gtest/gtest.h>

#include <future>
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

// The number of marker mutation events a run reports as ignored (0 without the warning).
long Lost(const std::string& err) {
  const std::size_t at = err.find(" marker mutation events were ignored");
  if (at == std::string::npos) return 0;
  std::string digits;
  for (std::size_t k = err.rfind(' ', at - 1) + 1; k < at; ++k)
    if (err[k] >= '0' && err[k] <= '9') digits += err[k];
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

// About 66,000 new alleles per marker, never more than a few dozen alive: the 8-bit build frees
// codes every ~253 new ones, the 16-bit build only at 65,535, yet with labels both refuse the
// same events once the labels run out, and both widths write the same files with and without
// labels. The four runs go side by side: each is a long historical population.
TEST(FullLocus, LabelsRunOutAtTheSameEventInBothWidths) {
  const std::vector<std::vector<std::string>> widths = {{"-o"}, {"-16bit", "-o"}};
  std::vector<TempDir> dirs(4);
  std::vector<std::future<e2e::Run>> futures;
  for (int k = 0; k < 4; ++k)
    futures.push_back(std::async(std::launch::async, [&, k] {
      return e2e::RunControl(dirs[k], "run.prm",
                             Control("400 [0] 400 [8300]", 2, "all 2", "0.01", k >= 2),
                             e2e::SeedFileText(1414), "out", widths[k % 2], 300);
    }));
  std::vector<e2e::Run> runs;
  for (auto& f : futures) runs.push_back(f.get());
  for (int labels = 0; labels < 2; ++labels) {
    SCOPED_TRACE(labels ? "with labels" : "without labels");
    const e2e::Run& a = runs[2 * labels];
    const e2e::Run& b = runs[2 * labels + 1];
    ASSERT_EQ(a.Result.Status, 0) << a.Result.Out << a.Result.Err;
    ASSERT_EQ(b.Result.Status, 0) << b.Result.Out << b.Result.Err;
    // With labels every marker makes the alleles labelled 3 to 65,251 and no more.
    const long newAlleles = 2 * (65251 - 2);
    if (labels)
      EXPECT_EQ(Figure(a.Result.Out, "No. marker mutation events"), newAlleles);
    else
      EXPECT_GT(Figure(a.Result.Out, "No. marker mutation events"), newAlleles);
    EXPECT_EQ(Lost(a.Result.Err) > 0, labels == 1) << a.Result.Err;
    EXPECT_EQ(Lost(a.Result.Err), Lost(b.Result.Err));
    EXPECT_EQ(Figure(a.Result.Out, "No. marker mutation events"),
              Figure(b.Result.Out, "No. marker mutation events"));
    e2e::ExpectSameFiles(a.Files, b.Files);
  }
}

}  // namespace
