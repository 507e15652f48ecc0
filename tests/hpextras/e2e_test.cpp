// The built program with complete linkage disequilibrium, segregating-locus selection, linkage
// maps and the historical statistics files: the files agree with each other and are the same
// for any thread count and for 16-bit allele codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using orvak_test::ReadFile;
using orvak_test::RunOptions;
using orvak_test::RunOrvak;
using orvak_test::RunResult;
using orvak_test::TempDir;

std::string SeedFile() {
  std::string s = "seed\n";
  unsigned long x = 777;
  for (int i = 0; i < 624; ++i) {
    x = (x * 2654435761UL + 13) % 4294967296UL;
    s += std::to_string(x) + (i % 8 == 7 ? "\n" : " ");
  }
  return s;
}

std::string ControlFile(int threads) {
  return "seed = \"s.txt\";\nnthread = " + std::to_string(threads) +
         ";\nnrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = 40 [0] 30 [9];\n  nmfhg = 20;\n  nmlhg = 15;\nend_hp;\n"
         "begin_pop = \"p1\";\n  ng = 1;\n  begin_founder;\n"
         "    male [n = 5, pop = \"hp\"];\n    female [n = 10, pop = \"hp\"];\n"
         "  end_founder;\n  ls = 1;\nend_pop;\n"
         "begin_genome;\n  select_seg_loci /maft 0.05 /nmrk 30;\n"
         "  begin_chr = 1;\n    chrlen = 80;\n    nmloci = 30;\n    mpos = rnd;\n"
         "    nma = all 3;\n    maf = rnd;\n    nqloci = 4;\n    qpos = rnd;\n"
         "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n    cld = q;\n  end_chr;\n"
         "  begin_chr = 1;\n    chrlen = 50;\n    female_map_scale = 1.2;\n    nmloci = 25;\n"
         "    mpos = rnd;\n    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n"
         "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n    cld = mq;\n  end_chr;\n"
         "end_genome;\n"
         "begin_output;\n  linkage_map;\n  hp_stat;\n  monitor_hp_homo /freq 4;\nend_output;\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(HistoricalExtrasRun, FilesAgreeAndDoNotDependOnThreadsOrWidth) {
  const char* const files[] = {"hp_stat_001.txt", "hp_homo_mrk_001.txt", "hp_homo_qtl_001.txt",
                               "lm_mrk_001.txt", "lm_qtl_001.txt"};
  std::vector<std::string> first;
  struct Setting {
    int threads;
    bool wide;
  };
  for (Setting set : {Setting{1, false}, Setting{4, false}, Setting{2, true}}) {
    SCOPED_TRACE(testing::Message() << set.threads << " threads" << (set.wide ? ", -16bit" : ""));
    TempDir dir;
    dir.Write("s.txt", SeedFile());
    dir.Write("run.prm", ControlFile(set.threads));
    RunOptions opt;
    opt.WorkDir = dir.Path();
    RunResult r = set.wide ? RunOrvak({"-o", "-16bit", "run.prm"}, opt)
                           : RunOrvak({"-o", "run.prm"}, opt);
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    std::vector<std::string> texts;
    for (const char* f : files) texts.push_back(ReadFile(dir / ("r_run/" + std::string(f))));
    if (first.empty()) {
      first = texts;
      continue;
    }
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(texts[k], first[k]) << files[k];
  }
  ASSERT_EQ(first.size(), 5u);

  // The statistics file reports the selection; the maps hold exactly the selected loci.
  const std::string& stat = first[0];
  EXPECT_NE(stat.find("No. loci                    :          61        34        27\n"),
            std::string::npos)
      << stat;
  EXPECT_NE(stat.find("\nSelected-segregating:\n\n"), std::string::npos);
  const std::string key = "No. selected-seg. markers   : ";
  const std::size_t at = stat.find(key);
  ASSERT_NE(at, std::string::npos);
  const int selectedMrk = std::stoi(stat.substr(at + key.size(), 11));
  EXPECT_GT(selectedMrk, 0);
  EXPECT_LE(selectedMrk, 30);
  const std::vector<std::string> mrkMap = Lines(first[3]);
  EXPECT_EQ(static_cast<int>(mrkMap.size()), selectedMrk + 1);
  EXPECT_EQ(mrkMap[0], "ID          Chr   Input_Pos    Male_Map  Female_Map");
  EXPECT_EQ(mrkMap[1].substr(0, 8), "M1      ");

  // Homozygosity of generations 0, 4, 8 and the last one, 9.
  const std::vector<std::string> homo = Lines(first[1]);
  ASSERT_EQ(homo.size(), 5u);
  EXPECT_EQ(homo[0], "Gen    Mean homozygosity");
  EXPECT_EQ(homo[1].substr(0, 6), "0     ");
  EXPECT_EQ(homo[2].substr(0, 6), "4     ");
  EXPECT_EQ(homo[3].substr(0, 6), "8     ");
  EXPECT_EQ(homo[4].substr(0, 6), "9     ");
}

}  // namespace

// A panel that keeps no marker leaves the replicate without a marker map, as a genome without
// markers does; the QTL map is written as usual, under its header, in every replicate.
TEST(HistoricalExtrasRun, APanelWithoutMarkersWritesNoMarkerMap) {
  const std::string text =
      "seed = \"s.txt\";\nnrep = 2;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
      "begin_hp;\n  hg_size = 40 [0] 40 [3];\nend_hp;\n"
      "begin_pop = \"p1\";\n  ng = 1;\n  begin_founder;\n"
      "    male [n = 5, pop = \"hp\"];\n    female [n = 10, pop = \"hp\"];\n"
      "  end_founder;\n  ls = 1;\nend_pop;\n"
      "begin_genome;\n  panel /maft_m 0.45 /maft_q 0.001;\n"
      "  begin_chr = 1;\n    chrlen = 80;\n    nmloci = 4;\n    mpos = rnd;\n"
      "    nma = all 2;\n    maf = all 0.99 0.01;\n    nqloci = 3;\n    qpos = rnd;\n"
      "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n  end_chr;\n"
      "end_genome;\n"
      "begin_output;\n  linkage_map;\n";
  for (const char* attach : {"", "  attach_rep;\n"}) {
    SCOPED_TRACE(*attach ? "attach_rep" : "a file per replicate");
    TempDir dir;
    dir.Write("s.txt", SeedFile());
    dir.Write("run.prm", text + attach + "end_output;\n");
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunOrvak({"-o", "run.prm"}, opt);
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    const std::string out = dir / "r_run/";
    for (const char* name : {"lm_mrk_001.txt", "lm_mrk_002.txt", "lm_mrk.txt"})
      EXPECT_FALSE(std::ifstream(out + name).good()) << name;
    const std::vector<std::string> qtl =
        *attach ? std::vector<std::string>{"lm_qtl.txt"}
                : std::vector<std::string>{"lm_qtl_001.txt", "lm_qtl_002.txt"};
    for (const std::string& name : qtl) {
      const std::string map = ReadFile(out + name);
      EXPECT_NE(map.find("ID          Chr    Position\nQ1 "), std::string::npos) << name << map;
    }
  }
}
