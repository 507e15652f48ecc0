// One file for all replicates holds, section by section, exactly what the run writes into
// one file per replicate: attach_rep changes where the bytes go, never which bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

std::string Control(bool attach) {
  return std::string(R"(seed = "seed.txt";
nthread = 2;
nrep = 3;
h2 = 0.3;
qtlh2 = 0.2;
phvar = 1;

begin_hp;
  hg_size = 50 [0] 50 [6];
end_hp;

begin_pop = "a";
  ng = 2;
  begin_founder;
    male [n = 4, pop = "hp"];
    female [n = 8, pop = "hp"];
  end_founder;
  ls = 4;
  begin_popoutput;
    genotype;
    crossover;
  end_popoutput;
end_pop;

begin_pop = "b";
  ng = 1;
  begin_founder;
    male [n = 2, pop = "a", gen = 2];
    female [n = 4, pop = "a", gen = 1];
  end_founder;
  ls = 2;
  begin_popoutput;
    genotype /seq;
  end_popoutput;
end_pop;

begin_genome;
  rmmg = 0.05;
  begin_chr = 2;
    chrlen = 60;
    nmloci = 15;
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
  allele_effect;
)") + (attach ? "  attach_rep;\n" : "") + "end_output;\n";
}

// The replicate title that opens each section: "Replicate %3d" centred in 80 columns of '~'.
std::string Title(int rep) {
  char text[32];
  std::snprintf(text, sizeof text, " Replicate %3d ", rep);
  const std::string t = text;
  const std::size_t left = (80 - t.size()) / 2;
  return std::string(left, '~') + t + std::string(80 - left - t.size(), '~');
}

TEST(AttachRep, SectionsHoldWhatSeparateFilesHold) {
  TempDir one, each;
  const std::string seed = e2e::SeedFileText(777);
  const auto attached = e2e::RunControl(one, "run.prm", Control(true), seed, "out");
  const auto separate = e2e::RunControl(each, "run.prm", Control(false), seed, "out");
  ASSERT_EQ(attached.Result.Status, 0) << attached.Result.Out << attached.Result.Err;
  ASSERT_EQ(separate.Result.Status, 0) << separate.Result.Out << separate.Result.Err;

  int compared = 0;
  for (const auto& f : attached.Files) {
    const std::string& name = f.first;
    if (name == "report.txt" || name == "run.prm" || name == "seed") continue;
    if (name == "stat_rep.txt") {
      // The statistics over replicates are one file in either case.
      EXPECT_EQ(separate.Files.count(name), 1u);
      if (separate.Files.count(name)) {
        EXPECT_EQ(f.second, separate.Files.at(name));
      }
      continue;
    }
    SCOPED_TRACE(name);
    ASSERT_GT(name.size(), 4u);
    const std::string stem = name.substr(0, name.size() - 4);  // without ".txt"
    std::string expected;
    for (int rep = 1; rep <= 3; ++rep) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%03d.txt", rep);
      const auto part = separate.Files.find(stem + suffix);
      ASSERT_NE(part, separate.Files.end()) << stem + suffix;
      expected += Title(rep) + "\n" + part->second;
    }
    EXPECT_EQ(f.second, expected);
    ++compared;
  }
  // pedigree, effect_qtl, a_mrk, a_qtl, a_crosso, b_mrk_qtl
  EXPECT_EQ(compared, 6);
  // ... and nothing else per replicate.
  int perReplicate = 0;
  for (const auto& f : separate.Files) perReplicate += f.first.find("_00") != std::string::npos;
  EXPECT_EQ(perReplicate, 6 * 3);
}

}  // namespace
