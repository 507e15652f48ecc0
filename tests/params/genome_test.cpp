// Genome statements: chromosome blocks (lengths, counts, positions, allele numbers,
// frequencies, QTL variance shares, complete-LD requests), genome-level statements wherever
// they stand, and the refusals with their reports.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "param_harness.h"
#include "support/run_binary.h"

using param_test::AbortText;
using param_test::ErrorReport;
using param_test::SFile;
using param_test::StoppedWith;
using param_test::Translate;
using param_test::TranslateInChild;

namespace {

// One chromosome block, one statement a line; `over` replaces statements by keyword, and the
// key "extra" adds lines at the end of the block.
std::string Block(const std::map<std::string, std::string>& over, int n = 1) {
  static const char* const kOrder[] = {"chrlen", "nmloci", "mpos", "nma", "maf", "nqloci",
                                       "qpos",   "nqa",    "qaf",  "qae", "extra"};
  const std::map<std::string, std::string> base = {
      {"chrlen", "chrlen = 100;"}, {"nmloci", "nmloci = 4;"}, {"mpos", "mpos = rnd;"},
      {"nma", "nma = all 2;"},     {"maf", "maf = eql;"},     {"nqloci", "nqloci = 2;"},
      {"qpos", "qpos = rnd;"},     {"nqa", "nqa = all 2;"},   {"qaf", "qaf = eql;"},
      {"qae", "qae = rnd;"},       {"extra", ""}};
  std::string b = "begin_chr = " + std::to_string(n) + ";\n";
  for (const char* key : kOrder) {
    auto it = over.find(key);
    const std::string& stmt = it != over.end() ? it->second : base.at(key);
    if (!stmt.empty()) b += stmt + "\n";
  }
  return b + "end_chr;\n";
}

std::string WithChroms(const std::string& chroms, const std::string& hp = "") {
  SFile f;
  f.Chroms = chroms;
  if (!hp.empty()) f.Hp = hp;
  return f.Text();
}

template <class T>
std::vector<double> Freqs(const SLocus<T>& l) {
  return std::vector<double>(l.Freq, l.Freq + l.NoAlleleInput);
}

// The whole standard error of a refused position: one tag, the catalogue's message, where.
std::string PositionAbort(const char* message, double pos) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s (Chromosome: 1, Position: %10.5f)\nCheck control file!\n",
                message, pos);
  return std::string(buf) + "Aborted.\n";
}

}  // namespace

TEST(GenomeStatements, RepeatedBlocksGiveNumberedChromosomesAndOneLocusBlock) {
  auto t = Translate<unsigned char>(
      WithChroms(Block({{"nmloci", "nmloci = 10;"}}, 3) +
                 Block({{"chrlen", "chrlen = 50;"}, {"nmloci", "nmloci = 0;"},
                        {"nqloci", "nqloci = 1;"}, {"extra", "xchr;\nmale_map_scale = 0.5;"}})));
  const auto& s = *t.Sim;
  ASSERT_EQ(s.NoChr, 4);
  EXPECT_EQ(s.NoMrk, 30);
  EXPECT_EQ(s.NoQTL, 7);
  EXPECT_EQ(s.NoLoci, 37);
  EXPECT_DOUBLE_EQ(s.GenomeLen, 350);
  const SLocus<unsigned char>* block = s.Chrom[0].LocusBlock;
  int at = 0;
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    const auto& ch = s.Chrom[c];
    EXPECT_EQ(ch.ChrNo, c + 1);
    EXPECT_EQ(ch.LocusBlock, block + at);
    EXPECT_EQ(ch.Loci, s.Chrom[0].Loci + at);
    EXPECT_EQ(ch.LociInput, ch.Loci);
    EXPECT_EQ(ch.NoMrkInput, ch.NoMrk);
    EXPECT_EQ(ch.NoQTLInput, ch.NoQTL);
    EXPECT_DOUBLE_EQ(ch.MPosStart, 1e-5);
    EXPECT_DOUBLE_EQ(ch.QPosEnd, ch.ChrLen);
    EXPECT_EQ(ch.XChr, c == 3);
    EXPECT_DOUBLE_EQ(ch.MaleMapScale, c == 3 ? 0.5 : 1.0);
    EXPECT_DOUBLE_EQ(ch.FemaleMapScale, 1.0);
    for (int k = 0; k < ch.NoMrk + ch.NoQTL; ++k) {
      EXPECT_EQ(ch.Loci[k], block + at + k);  // random positions: the list stays in block order
      EXPECT_EQ(block[at + k].Type, k < ch.NoMrk ? 0 : 1);
      EXPECT_EQ(block[at + k].NoAlleleInput, 2);
    }
    at += ch.NoMrk + ch.NoQTL;
  }
  EXPECT_EQ(s.Chrom[3].NoMrk, 0);
  EXPECT_EQ(s.Chrom[3].NoQTL, 1);
}

TEST(GenomeStatements, StatementOrderInsideABlockDoesNotMatter) {
  const std::string inOrder =
      "begin_chr = 1;\nchrlen = 80;\nnmloci = 2;\nmpos = rnd /end 50;\nnma = pd 2 3;\n"
      "maf = pd 0.2 0.8 0.5 0.3 0.2;\nnqloci = 2;\nqpos = pd 5 60;\nnqa = pd 2 2;\n"
      "qaf = pd 0.5 0.5 0.4 0.6;\nqae = pd 0.7 0.3;\ncld = m q;\nend_chr;\n";
  const std::string shuffled =
      "begin_chr = 1;\ncld = q m;\nqae = pd 0.7 0.3;\nmaf = pd 0.2 0.8 0.5 0.3 0.2;\n"
      "qaf = pd 0.5 0.5 0.4 0.6;\nmpos = rnd /end 50;\nnma = pd 2 3;\nqpos = pd 5 60;\n"
      "nqa = pd 2 2;\nnqloci = 2;\nnmloci = 2;\nchrlen = 80;\nend_chr;\n";
  SFile f;
  f.Global = "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 100;\n";
  f.Chroms = inOrder;
  auto a = Translate<unsigned char>(f.Text());
  f.Chroms = shuffled;
  auto b = Translate<unsigned char>(f.Text());
  for (const auto* t : {&a, &b}) {
    const auto& c = t->Sim->Chrom[0];
    EXPECT_DOUBLE_EQ(c.ChrLen, 80);
    EXPECT_STREQ(c.MPosMode, "rnd");
    EXPECT_DOUBLE_EQ(c.MPosStart, 1e-5);
    EXPECT_DOUBLE_EQ(c.MPosEnd, 50);
    EXPECT_STREQ(c.NmaMode, "pd");
    EXPECT_STREQ(c.MafMode, "pd");
    EXPECT_STREQ(c.QPosMode, "pd");
    EXPECT_STREQ(c.QafMode, "pd");
    EXPECT_STREQ(c.QaeMode, "pd");
    EXPECT_EQ(c.CLD, 3);
    const SLocus<unsigned char>* l = c.LocusBlock;
    EXPECT_EQ(Freqs(l[0]), (std::vector<double>{0.2, 0.8}));
    EXPECT_EQ(Freqs(l[1]), (std::vector<double>{0.5, 0.3, 0.2}));
    EXPECT_EQ(Freqs(l[2]), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(Freqs(l[3]), (std::vector<double>{0.4, 0.6}));
    EXPECT_DOUBLE_EQ(l[2].Pos, 5);
    EXPECT_DOUBLE_EQ(l[3].Pos, 60);
    // shares of the QTL variance 0.1 x 100
    EXPECT_DOUBLE_EQ(l[2].VarQTL, 7);
    EXPECT_DOUBLE_EQ(l[3].VarQTL, 3);
  }
}

TEST(GenomeStatements, FixedPositionsAreEvenOrListedAndSortedTogether) {
  struct Case {
    std::string Mpos, Qpos;
    int NoMrk, NoQTL;
    std::vector<double> Sorted;  // positions of the chromosome's locus list
    std::vector<int> Types;
  };
  const Case cases[] = {
      {"mpos = even /start 10 /end 90;", "qpos = rnd;", 5, 0, {10, 30, 50, 70, 90},
       {0, 0, 0, 0, 0}},
      // 0.00001 to 100 in steps of 24.9999975, each rounded to 5 decimals
      {"mpos = even;", "qpos = rnd;", 5, 0, {0.00001, 25.00001, 50.00001, 75, 100},
       {0, 0, 0, 0, 0}},
      {"mpos = even /start 30;", "qpos = rnd;", 1, 0, {30}, {0}},
      {"mpos = pd 10 30.123456;", "qpos = pd 20 40;", 2, 2, {10, 20, 30.12346, 40}, {0, 1, 0, 1}},
      {"mpos = pd 10 30;", "qpos = even /start 5 /end 45;", 2, 3, {5, 10, 25, 30, 45},
       {1, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mpos + " " + c.Qpos);
    auto t = Translate<unsigned char>(
        WithChroms(Block({{"mpos", c.Mpos}, {"qpos", c.Qpos},
                          {"nmloci", "nmloci = " + std::to_string(c.NoMrk) + ";"},
                          {"nqloci", "nqloci = " + std::to_string(c.NoQTL) + ";"}})));
    const auto& ch = t.Sim->Chrom[0];
    ASSERT_EQ(ch.NoMrk + ch.NoQTL, static_cast<int>(c.Sorted.size()));
    for (std::size_t k = 0; k < c.Sorted.size(); ++k) {
      EXPECT_NEAR(ch.Loci[k]->Pos, c.Sorted[k], 1e-9) << k;
      EXPECT_EQ(ch.Loci[k]->Type, c.Types[k]) << k;
    }
  }
}

TEST(GenomeStatements, AlleleNumbersAndCompleteLD) {
  auto t = Translate<unsigned char>(WithChroms(
      Block({{"nma", "nma = rnd 4 2 3;"}, {"maf", "maf = rnd;"}, {"nqa", "nqa = all 5;"},
             {"extra", "cld = mq;"}}) +
          Block({{"nma", "nma = unique;"}, {"nqa", "nqa = rnd1 7;"}, {"qaf", "qaf = rnd;"},
                 {"extra", "cld = m;"}}) +
          Block({{"nma", "nma = pd 2 3 4 255;"}, {"nqa", "nqa = pd 3 2;"}, {"extra", "cld = q;"}}),
      "hg_size = 100 [0] 120 [10];\n"));
  const auto* c = t.Sim->Chrom;
  EXPECT_STREQ(c[0].NmaMode, "rnd");
  EXPECT_EQ(c[0].NmaCount, 3);
  EXPECT_EQ(std::vector<int>(c[0].NmaList, c[0].NmaList + 3), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(c[0].NqaList[0], 5);
  EXPECT_EQ(c[0].NqaCount, 0);
  EXPECT_EQ(c[0].LocusBlock[5].NoAlleleInput, 5);
  EXPECT_EQ(c[0].CLD, 7);
  // unique: twice the size of the first historical generation
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c[1].LocusBlock[k].NoAlleleInput, 200);
  EXPECT_EQ(c[1].NqaCount, 1);
  EXPECT_EQ(c[1].CLD, 1);
  const int pd[] = {2, 3, 4, 255, 3, 2};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c[2].LocusBlock[k].NoAlleleInput, pd[k]);
  EXPECT_EQ(c[2].CLD, 2);
}

TEST(GenomeStatements, WideAlleleCodesTakeMoreThan255Alleles) {
  _16Bit = true;
  _MAXNOALLELE = 65535;
  auto t = Translate<unsigned short>(
      WithChroms(Block({{"nma", "nma = all 300;"}, {"nqa", "nqa = pd 65535 2;"}})));
  _16Bit = false;
  _MAXNOALLELE = 255;
  const auto* l = t.Sim->Chrom[0].LocusBlock;
  EXPECT_EQ(l[0].NoAlleleInput, 300);
  EXPECT_EQ(l[4].NoAlleleInput, 65535);
}

TEST(GenomeStatements, ListedFrequenciesCopiedAndKeptSummingToOne) {
  auto t = Translate<unsigned char>(WithChroms(
      Block({{"nma", "nma = all 3;"}, {"maf", "maf = all 0.2 0.3 0.5;"},
             {"qaf", "qaf = pd 0.3333333 0.6666666 0.25 0.75;"}})));
  const auto* l = t.Sim->Chrom[0].LocusBlock;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Freqs(l[k]), (std::vector<double>{0.2, 0.3, 0.5})) << k;
  // a list within the tolerance is rescaled to sum to one
  EXPECT_NEAR(l[4].Freq[0] + l[4].Freq[1], 1.0, 1e-15);
  EXPECT_NEAR(l[4].Freq[0], 0.3333333 / 0.9999999, 1e-15);
  EXPECT_EQ(Freqs(l[5]), (std::vector<double>{0.25, 0.75}));
}

TEST(GenomeStatements, GenomeLevelStatementsCountWhereverTheyStand) {
  SFile f;
  f.Genome = "rmmg = 0.01 /rndg 1.5;\nmmutr = 0.0001 /recurrent;\nmean_crossover = 2;\n";
  f.Chroms = Block({}) +
             "select_seg_loci /maft 0.05 /nmrk 80 /nqtl 4;\nrqge = 0.001 /rndg 2;\n"
             "interference = 25 /c;\nr1_qpos_g;\nmean_crossover = 1.5;\n" +
             Block({}) + "qmutr = 0.002 /recurrent;\nrmge = 0.005;\nr_mpos_g;\n";
  auto t = Translate<unsigned char>(f.Text());
  const auto& s = *t.Sim;
  EXPECT_EQ(s.NoChr, 2);
  EXPECT_DOUBLE_EQ(s.MissRateMrk, 0.01);
  EXPECT_DOUBLE_EQ(s.MissShapeMrk, 1.5);
  EXPECT_DOUBLE_EQ(s.Mut.MrkMutRate, 0.0001);
  EXPECT_TRUE(s.Mut.MrkRecurrent);
  EXPECT_DOUBLE_EQ(s.MeanCrossover, 1.5);  // the later statement wins
  EXPECT_TRUE(s.SelectSegLoci);
  EXPECT_DOUBLE_EQ(s.MafThrMrk, 0.05);
  EXPECT_DOUBLE_EQ(s.MafThrQTL, 0.05);
  EXPECT_EQ(s.NMrkSel, 80);
  EXPECT_EQ(s.NQTLSel, 4);
  EXPECT_DOUBLE_EQ(s.ErrRateQTL, 0.001);
  EXPECT_DOUBLE_EQ(s.ErrShapeQTL, 2);
  EXPECT_DOUBLE_EQ(s.Interference, 25);
  EXPECT_TRUE(s.CompleteInterference);
  EXPECT_TRUE(s.R1QposG);
  EXPECT_DOUBLE_EQ(s.Mut.QTLMutRate, 0.002);
  EXPECT_TRUE(s.Mut.QTLRecurrent);
  EXPECT_DOUBLE_EQ(s.ErrRateMrk, 0.005);
  EXPECT_TRUE(s.RMposG);
  EXPECT_FALSE(s.RQposG || s.R1MposG);

  SFile panel;
  panel.Genome = "panel /maft_m 0.05 ascert_bias 0.1 2 /maft_q 0.02 /nmrk 20;\n";
  auto p = Translate<unsigned char>(panel.Text());
  EXPECT_TRUE(p.Sim->SelectSegLoci);
  EXPECT_DOUBLE_EQ(p.Sim->MafThrMrk, 0.05);
  EXPECT_DOUBLE_EQ(p.Sim->MafThrQTL, 0.02);
  EXPECT_DOUBLE_EQ(p.Sim->AscertBias1, 0.1);
  EXPECT_DOUBLE_EQ(p.Sim->AscertBias2, 2);
  EXPECT_EQ(p.Sim->NMrkSel, 20);
  EXPECT_EQ(p.Sim->NQTLSel, -1);
}

namespace {

struct ErrorCase {
  const char* Name;
  std::string Chroms;
  std::string At;
  std::string Message;
  bool Caret;
  std::string Hp;
};

}  // namespace

TEST(GenomeStatements, RefusedChromosomeStatementsReportLineMessageAndCaret) {
  std::string numbers31 = "nma = rnd";
  for (int k = 1; k <= 30; ++k) numbers31 += " " + std::to_string(k);
  numbers31 += " 31;";
  const std::string tooManyAlleles =
      "Error - Number of alleles cannot be larger than 255; run with -16bit for up to 65535";
  const std::string parse = "Parse error";
  const std::string range = "Error - Out of range value";

  const ErrorCase cases[] = {
      {"start 0", Block({{"mpos", "mpos = rnd /start 0;"}}), "0;\nnma", range, true, ""},
      {"end beyond chrlen", Block({{"mpos", "mpos = rnd /end 120;"}}), "120;", range, true, ""},
      {"positions not ascending",
       Block({{"nmloci", "nmloci = 3;"}, {"mpos", "mpos = pd 10 21 21;"}}),
       "21;", "Error - Pre-defined positions are not sorted or there are duplicate positions", true,
       ""},
      {"three positions for two markers",
       Block({{"nmloci", "nmloci = 2;"}, {"mpos", "mpos = pd 10 21 33;"}}), "33;", parse, true, ""},
      {"one position for two markers",
       Block({{"nmloci", "nmloci = 2;"}, {"mpos", "mpos = pd 17;"}}),
       "17;", parse, true, ""},
      {"position for a chromosome without QTL",
       Block({{"nqloci", "nqloci = 0;"}, {"qpos", "qpos = pd 5;"}}), "5;",
       "Error - More positions than the number of loci are defined", true, ""},
      {"repeated random allele numbers", Block({{"nma", "nma = rnd 3 3;"}}), "3 3;",
       "Error - The allele number space contains duplicated values", false, ""},
      {"31 random allele numbers", Block({{"nma", numbers31}}), "31;", parse, true, ""},
      {"nma all 300 with 8-bit codes", Block({{"nma", "nma = all 300;"}}), "300", tooManyAlleles,
       true, ""},
      {"nqa pd 256 with 8-bit codes", Block({{"nqa", "nqa = pd 3 256;"}}), "256", tooManyAlleles,
       true, ""},
      {"nma unique with 200 founders", Block({{"nma", "nma = unique;"}}), "unique", tooManyAlleles,
       true, "hg_size = 200 [0] 100 [10];\n"},
      {"four frequencies for 2+3 alleles",
       Block({{"nmloci", "nmloci = 2;"}, {"nma", "nma = pd 2 3;"},
              {"maf", "maf = pd 0.2 0.8 0.5 0.4;"}}),
       "0.4;", parse, true, ""},
      {"six frequencies for 2+3 alleles",
       Block({{"nmloci", "nmloci = 2;"}, {"nma", "nma = pd 2 3;"},
              {"maf", "maf = pd 0.2 0.8 0.5 0.3 0.2 0.9;"}}),
       "0.9;", parse, true, ""},
      {"listed frequencies with random allele numbers",
       Block({{"nma", "nma = rnd 2 3;"}, {"maf", "maf = pd 0.5 0.5;"}}), "pd 0.5",
       "Error - Incompatible!", true, ""},
      {"first-replicate frequencies with allele numbers of every replicate",
       Block({{"nqa", "nqa = rnd 2 3;"}, {"qaf", "qaf = rnd1;"}}), "rnd1", "Error - Incompatible!",
       true, ""},
      {"same frequencies without the same allele numbers",
       Block({{"nqa", "nqa = pd 2 2;"}, {"qaf", "qaf = all 0.5 0.5;"}}), "all 0.5",
       "Error - When same allele frequencies are set for all loci the number of alleles must also "
       "be the same for all loci.",
       true, ""},
      {"marker frequencies summing to 0.9",
       Block({{"nmloci", "nmloci = 2;"}, {"maf", "maf = pd 0.5 0.5 0.2 0.7;"}}), "0.7;",
       "Error - Incorrect value: the allele frequencies of marker 2 sum to 0.9, not 1", true, ""},
      {"QTL frequencies for all summing to 1.2", Block({{"qaf", "qaf = all 0.6 0.6;"}}), "0.6;",
       "Error - Incorrect value: the allele frequencies of QTL 1 sum to 1.2, not 1", true, ""},
      {"frequencies for a chromosome without QTL",
       Block({{"nqloci", "nqloci = 0;"}, {"qaf", "qaf = pd 0.5 0.5;"}}), "0.5 0.5;",
       "Error - Too many input values", true, ""},
      {"allele numbers for a chromosome without markers",
       Block({{"nmloci", "nmloci = 0;"}, {"nma", "nma = pd 2;"}}), "2;\nmaf",
       "Error - Too many input values", true, ""},
      {"two shares for three QTL",
       Block({{"nqloci", "nqloci = 3;"}, {"qae", "qae = pd 0.5 0.25;"}}),
       "0.25;", parse, true, ""},
      {"shares summing to 0.9", Block({{"qae", "qae = pd 0.5 0.4;"}}), "0.4;",
       "Error - Percentage of QTL variances must sum up to one", true, ""},
      {"random range that starts after its end",
       Block({{"mpos", "mpos = rnd /start 50 /end 40;"}}), "rnd /start",
       range + ": the range starts after its end", true, ""},
      {"random range with fewer grid points than markers",
       Block({{"mpos", "mpos = rnd1 /start 10 /end 10.00002;"}}), "rnd1",
       range + ": 4 loci cannot take distinct positions on the 3 points of the range", true, ""},
      {"random QTL range holding a fixed marker",
       Block({{"nmloci", "nmloci = 1;"}, {"mpos", "mpos = pd 10.00001;"},
              {"qpos", "qpos = rnd /start 10 /end 10.00001;"}}),
       "rnd /start", range + ": 3 loci cannot take distinct positions on the 2 points of the range",
       true, ""},
      {"random markers and QTL sharing a short range",
       Block({{"nmloci", "nmloci = 5;"}, {"mpos", "mpos = rnd /start 10 /end 10.00004;"},
              {"qpos", "qpos = rnd /start 10.00001 /end 10.00005;"}}),
       "rnd /start 10 ",
       range + ": 7 loci cannot take distinct positions on the 6 points of the range", true, ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = WithChroms(c.Chroms, c.Hp);
    EXPECT_TRUE(StoppedWith(TranslateInChild(text), ErrorReport(text, c.At, c.Message, c.Caret)));
  }
}

TEST(GenomeStatements, RefusedFixedPositionsStopWithChromosomeAndPosition) {
  struct Case {
    const char* Name;
    std::string Chroms;
    std::string Want;
  };
  const Case cases[] = {
      {"marker at 0", Block({{"nmloci", "nmloci = 2;"}, {"mpos", "mpos = pd 0 10;"}}),
       PositionAbort("Error - Marker or QTL position cannot be zero", 0)},
      {"marker beyond the chromosome",
       Block({{"nmloci", "nmloci = 2;"}, {"mpos", "mpos = pd 10 120;"}}),
       PositionAbort("Error - Out of range value", 120)},
      {"marker and QTL at one position",
       Block({{"nmloci", "nmloci = 2;"}, {"mpos", "mpos = pd 10 20;"},
              {"qpos", "qpos = pd 20 30;"}}),
       PositionAbort("Error - Two or more loci have the same position", 20)},
      {"even markers and even QTL from the same start",
       Block({{"mpos", "mpos = even;"}, {"qpos", "qpos = even;"}}),
       PositionAbort("Error - Two or more loci have the same position", 0.00001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const param_test::SChildResult r = TranslateInChild(WithChroms(c.Chroms));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.Want);
  }
  // the same text reaches the console of a run
  orvak_test::TempDir dir;
  dir.Write("pos.prm", WithChroms(cases[1].Chroms));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult run = orvak_test::RunOrvak({"pos.prm"}, opt);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, cases[1].Want);
  // a single fixed locus is not checked
  auto t = Translate<unsigned char>(WithChroms(
      Block({{"nmloci", "nmloci = 1;"}, {"mpos", "mpos = pd 0;"}, {"nqloci", "nqloci = 0;"}})));
  EXPECT_EQ(t.Sim->Chrom[0].LocusBlock[0].Pos, 0);
}

TEST(GenomeStatements, TooManyLociInTotalStopBeforeTheLociAreMade) {
  const std::string stop = AbortText("Number of loci in total cannot be larger than 80000000\n");
  struct Case {
    const char* Name;
    std::string Chroms;
  };
  const Case cases[] = {
      {"just over the limit", Block({{"nmloci", "nmloci = 4000000;"}}, 20)},
      {"a total beyond the range of an int",
       Block({{"nmloci", "nmloci = 4000000;"}, {"nqloci", "nqloci = 500000;"}}, 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(StoppedWith(TranslateInChild(WithChroms(c.Chroms)), stop));
  }
}

TEST(GenomeStatements, MoreThan500ChromosomesStopBeforeTranslation) {
  const std::string twoBig = WithChroms(Block({}, 300) + Block({}, 300));
  EXPECT_TRUE(StoppedWith(TranslateInChild(twoBig),
                          AbortText("Maximum number of chromosomes cannot be more than 500.\n")));
}
