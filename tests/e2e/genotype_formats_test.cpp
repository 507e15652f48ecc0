// The genotype formats are three spellings of the same written genotypes: with the same seed,
// allele pairs, the binary layout and one-digit SNP codes carry the same values, missing
// genotypes and genotyping errors included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

constexpr int kMarkers = 30;

std::string Control(const std::string& format) {
  return R"(seed = "seed.txt";
nthread = 2;
nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 60 [0] 60 [5];
end_hp;

begin_pop = "p";
  ng = 2;
  begin_founder;
    male [n = 4, pop = "hp"];
    female [n = 8, pop = "hp"];
  end_founder;
  ls = 2;
  begin_popoutput;
    genotype)" + format + R"(;
  end_popoutput;
end_pop;

begin_genome;
  rmmg = 0.1 /rndg 1;
  rmge = 0.05;
  begin_chr = 1;
    chrlen = 100;
    nmloci = 30;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 2;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;

begin_output;
  output_folder = "out";
end_output;
)";
}

struct Written {
  int ID;
  std::vector<int> Pat, Mat;
};

std::vector<Written> FromPairs(const std::string& text) {
  std::vector<Written> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    Written w;
    ls >> w.ID;
    int p, m;
    while (ls >> p >> m) {
      w.Pat.push_back(p);
      w.Mat.push_back(m);
    }
    rows.push_back(w);
  }
  return rows;
}

std::vector<Written> FromBinary(const std::string& bytes) {
  std::vector<Written> rows;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t record = 4 + 4 * kMarkers;
  for (std::size_t at = 0; at + record <= bytes.size(); at += record) {
    Written w;
    w.ID = static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
    for (int j = 0; j < kMarkers; ++j) {
      const std::size_t k = at + 4 + 4 * j;
      w.Pat.push_back(b[k] | b[k + 1] << 8);
      w.Mat.push_back(b[k + 2] | b[k + 3] << 8);
    }
    rows.push_back(w);
  }
  EXPECT_EQ(bytes.size() % record, 0u);
  return rows;
}

// SNP code of a written pair: 0 = 1/1, 2 = 2/2, 3 = 1/2, 4 = 2/1, 5 = anything else.
char SnpCode(int p, int m) {
  if (p == 1 && m == 1) return '0';
  if (p == 2 && m == 2) return '2';
  if (p == 1 && m == 2) return '3';
  if (p == 2 && m == 1) return '4';
  return '5';
}

TEST(GenotypeFormats, PairsBinaryAndSnpCodesAgree) {
  const std::string seed = e2e::SeedFileText(8128);
  std::vector<e2e::Run> runs;
  for (const char* format : {"", " /binary", " /snp_code"}) {
    TempDir dir;
    runs.push_back(e2e::RunControl(dir, "g.prm", Control(format), seed, "out"));
    ASSERT_EQ(runs.back().Result.Status, 0) << runs.back().Result.Out << runs.back().Result.Err;
    ASSERT_EQ(runs.back().Files.count("p_mrk_001.txt"), 1u) << format;
  }
  const auto pairs = FromPairs(runs[0].Files.at("p_mrk_001.txt"));
  ASSERT_EQ(pairs.size(), 12u + 2 * 16);
  int missing = 0;
  for (const Written& w : pairs) {
    ASSERT_EQ(w.Pat.size(), static_cast<std::size_t>(kMarkers));
    for (int j = 0; j < kMarkers; ++j) missing += w.Pat[j] == 0 && w.Mat[j] == 0;
  }
  // About 10 % of 44 x 30 genotypes are missing.
  EXPECT_GT(missing, 60);
  EXPECT_LT(missing, 220);

  const auto binary = FromBinary(runs[1].Files.at("p_mrk_001.txt"));
  ASSERT_EQ(binary.size(), pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE("animal " + std::to_string(pairs[i].ID));
    EXPECT_EQ(binary[i].ID, pairs[i].ID);
    EXPECT_EQ(binary[i].Pat, pairs[i].Pat);
    EXPECT_EQ(binary[i].Mat, pairs[i].Mat);
  }

  std::istringstream snp(runs[2].Files.at("p_mrk_001.txt"));
  std::string line;
  std::getline(snp, line);
  for (const Written& w : pairs) {
    SCOPED_TRACE("animal " + std::to_string(w.ID));
    ASSERT_TRUE(std::getline(snp, line));
    char id[16];
    std::snprintf(id, sizeof id, "%-7d ", w.ID);
    std::string want = id;
    for (int j = 0; j < kMarkers; ++j) want += SnpCode(w.Pat[j], w.Mat[j]);
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(std::getline(snp, line));
  // The QTL file is written as allele pairs in all three runs.
  EXPECT_EQ(runs[0].Files.at("p_qtl_001.txt"), runs[2].Files.at("p_qtl_001.txt"));
}

}  // namespace
