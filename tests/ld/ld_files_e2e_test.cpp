// Whole runs with LD statistics and allele frequencies requested: the files and progress texts
// they produce, the same bytes for any thread count and for 16-bit allele codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/run_binary.h"

namespace orvak_test {
namespace {

std::string SeedText() {
  std::uint32_t w = 4711;
  std::string text = "State vector for MT19937:\n";
  char buf[32];
  for (int i = 0; i < 624; ++i) {
    if (i > 0) w = 1812433253u * (w ^ (w >> 30)) + i;
    std::snprintf(buf, sizeof buf, "%12lu", static_cast<unsigned long>(w));
    text += buf;
    text += (i % 8 == 7) ? "\n" : " ";
  }
  return text;
}

std::string Control(int threads) {
  return "seed = \"seed.txt\";\nnthread = " + std::to_string(threads) + R"(;
nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 100 [0] 100 [30];
end_hp;

begin_pop = "p";
  ng = 2;
  begin_founder;
    male [n = 10, pop = "hp"];
    female [n = 30, pop = "hp"];
  end_founder;
  ls = 2;
  begin_popoutput;
    ld /maft 0.05 /max_distance 2 /gen 0 2;
    allele_freq /mafbin 4;
  end_popoutput;
end_pop;

begin_genome;
  begin_chr = 2;
    chrlen = 10;
    nmloci = 60;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 3;
    qpos = rnd;
    nqa = all 3;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;

begin_output;
  output_folder = "out";
end_output;
)";
}

struct LDRun {
  RunResult Result;
  std::string Decay, FreqMrk, FreqQTL;
};

LDRun RunWith(int threads, bool wide) {
  TempDir dir;
  WriteFile(dir / "seed.txt", SeedText());
  WriteFile(dir / "ld.prm", Control(threads));
  RunOptions options;
  options.WorkDir = dir.Path();
  LDRun run;
  run.Result = wide ? RunOrvak({"-o", "-16bit", "ld.prm"}, options)
                    : RunOrvak({"-o", "ld.prm"}, options);
  run.Decay = ReadFile(dir / "out/p_ld_decay_001.txt");
  run.FreqMrk = ReadFile(dir / "out/p_freq_mrk_001.txt");
  run.FreqQTL = ReadFile(dir / "out/p_freq_qtl_001.txt");
  return run;
}

int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, prefix.size(), prefix) == 0) ++n;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

TEST(LDFilesRun, DecayAndFrequencyFilesSameForThreadsAndWidths) {
  const LDRun base = RunWith(1, false);
  ASSERT_EQ(base.Result.Status, 0) << base.Result.Err;

  // Generations 0 and 2 analysed; bins below the 2 cM maximum distance shown, each in 4 tables.
  EXPECT_EQ(base.Decay.rfind("--------------- LD decay ---------------\n\nNo. marker pairs\n", 0),
            0u)
      << base.Decay;
  EXPECT_EQ(CountLines(base.Decay, "Bin\\Gen.              0              2 "), 4);
  EXPECT_EQ(CountLines(base.Decay, "[1,2)    "), 4);
  EXPECT_EQ(CountLines(base.Decay, "[2,3)    "), 0);
  EXPECT_EQ(CountLines(base.Decay, "[0,.05)  "), 4);
  // The console shows the sample size on the progress lines of generations 0 and 2 only.
  EXPECT_EQ(CountLines(base.Result.Out, "G0     Size=40     , LD "), 1) << base.Result.Out;
  EXPECT_EQ(CountLines(base.Result.Out, "G2     Size=60     , LD "), 1);
  EXPECT_EQ(CountLines(base.Result.Out, "G1     Size=60     , LD "), 0);

  // 120 markers and 6 QTL per generation, then the MAF table over generations 0, 1 and 2.
  EXPECT_EQ(CountLines(base.FreqMrk, "M"), 3 * 120);
  EXPECT_EQ(CountLines(base.FreqQTL, "Q"), 3 * 6);
  EXPECT_EQ(
      CountLines(base.FreqMrk, "Bin\\Gen.                      0               1               2 "),
      1);
  EXPECT_EQ(CountLines(base.FreqMrk, "0.375<= maf"), 0);
  EXPECT_EQ(CountLines(base.FreqMrk, "0.38<= maf<=0.50  "), 1);

  for (int threads : {3, 8}) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(testing::Message() << threads << " threads" << (wide ? ", 16-bit" : ""));
      const LDRun other = RunWith(threads, wide);
      ASSERT_EQ(other.Result.Status, 0) << other.Result.Err;
      EXPECT_EQ(other.Decay, base.Decay);
      EXPECT_EQ(other.FreqMrk, base.FreqMrk);
      EXPECT_EQ(other.FreqQTL, base.FreqQTL);
    }
  }
}

}  // namespace
}  // namespace orvak_test
