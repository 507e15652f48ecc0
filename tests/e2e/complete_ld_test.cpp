// Complete linkage disequilibrium requested on a chromosome whose loci are scattered over the
// genome in every replicate: each replicate in which the chromosome holds loci of the
// requested kinds starts them in complete LD, whatever earlier replicates held.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

std::string Control(const std::string& scatter, const std::string& cld, int mrk1, int qtl1,
                    int mrk2, int qtl2) {
  auto chr = [](int len, int m, int q) {
    return std::map<std::string, std::string>{{"chrlen", "chrlen = " + std::to_string(len) + ";"},
                                              {"nmloci", "nmloci = " + std::to_string(m) + ";"},
                                              {"nqloci", "nqloci = " + std::to_string(q) + ";"}};
  };
  e2e::SmallControl c;
  c.Reps = 16;
  c.HgSize = "20 [0]";
  c.Pop = "  ng = 0;\n  begin_founder;\n    male [n = 5, pop = \"hp\"];\n"
          "    female [n = 10, pop = \"hp\"];\n  end_founder;\n  ls = 1;\n";
  c.PopOutput = "    genotype /seq;\n";
  c.Genome = scatter + "\n";
  auto first = chr(20, mrk1, qtl1);
  first["extra"] = "cld = " + cld + ";";
  c.Chroms = {e2e::ChrBlock(first), e2e::ChrBlock(chr(80, mrk2, qtl2))};
  c.Output = "  linkage_map;\n";
  return c.Text();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct CldCase {
  const char* name;
  std::string scatter, cld;
  int mrk1, qtl1, mrk2, qtl2;
};

// Chromosome 1 is short, so the scattered kind often misses it in a replicate.
const CldCase kCldCases[] = {
    {"markers and QTL jointly, QTL scattered", "  r_qpos_g;", "mq", 4, 1, 0, 1},
    {"QTL, QTL scattered", "  r_qpos_g;", "q", 2, 3, 2, 3},
    {"markers, markers scattered", "  r_mpos_g;", "m", 3, 1, 3, 1},
};

TEST(CompleteLD, EveryReplicateGetsTheRequestAsWritten) {
  for (const CldCase& c : kCldCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const e2e::Run run =
        e2e::RunControl(dir, "run.prm", Control(c.scatter, c.cld, c.mrk1, c.qtl1, c.mrk2, c.qtl2),
                        e2e::SeedFileText(3030), "out");
    ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
    int checked = 0;
    for (int rep = 1; rep <= 16; ++rep) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%03d.txt", rep);
      SCOPED_TRACE(suffix);
      ASSERT_EQ(run.Files.count(std::string("lm_mrk_qtl") + suffix), 1u);
      ASSERT_EQ(run.Files.count(std::string("p_mrk_qtl") + suffix), 1u);
      // Columns of the genotype file follow the merged map; the requested loci of chromosome 1.
      std::vector<int> columns;
      int column = 0;
      for (const std::string& row : Lines(run.Files.at(std::string("lm_mrk_qtl") + suffix))) {
        std::istringstream fields(row);
        std::string id;
        int chr = 0;
        if (!(fields >> id >> chr)) continue;  // the header
        const bool requested = (id[0] == 'M' && c.cld.find('m') != std::string::npos) ||
                               (id[0] == 'Q' && c.cld.find('q') != std::string::npos);
        if (chr == 1 && requested) columns.push_back(column);
        ++column;
      }
      if (columns.size() < 2) continue;
      ++checked;
      const std::vector<std::string> geno = Lines(run.Files.at(std::string("p_mrk_qtl") + suffix));
      ASSERT_GT(geno.size(), 1u);
      for (std::size_t i = 1; i < geno.size(); ++i) {
        std::istringstream fields(geno[i]);
        std::string id, codes;
        fields >> id >> codes;
        ASSERT_EQ(codes.size(), static_cast<std::size_t>(column)) << geno[i];
        for (int k : columns) EXPECT_EQ(codes[k], codes[columns[0]]) << "animal " << id;
      }
    }
    EXPECT_GT(checked, 2);
  }
}

}  // namespace
