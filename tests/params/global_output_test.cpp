// Global and output statements: stored values, defaults, derived variances, paths, and the
// reports of refused values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/run_seed.h"
#include "param_harness.h"

using param_test::ErrorReport;
using param_test::SFile;
using param_test::StoppedWith;
using param_test::Translate;
using param_test::TranslateInChild;

namespace {

const char kReq[] = "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 2;\n";

std::string WithGlobal(const std::string& global) {
  SFile f;
  f.Global = global;
  return f.Text();
}

std::string WithOutput(const std::string& output) {
  SFile f;
  f.Output = output;
  return f.Text();
}

std::string BinaryGenotypePop(const std::string& name) {
  return "begin_pop = \"" + name +
         "\";\nng = 2;\nbegin_founder;\nmale [n = 10, pop = \"hp\"];\n"
         "female [n = 20, pop = \"hp\"];\nend_founder;\nls = 2;\n"
         "begin_popoutput;\ngenotype /binary;\nend_popoutput;\nend_pop;\n";
}

struct ErrorCase {
  const char* Name;
  std::string Text;
  std::string At;  // the reported token begins with this (its only occurrence)
  const char* Message;
};

}  // namespace

TEST(GlobalOutputStatements, RefusedValuesStopWithLineMessageAndCaret) {
  const std::string longPath(499, 'd');
  const std::string title1001(1001, 't');
  SFile binaryFirst;
  binaryFirst.Pops = BinaryGenotypePop("bin") + SFile().Pops;
  binaryFirst.Output = "attach_rep;\n";
  SFile binaryLast;
  binaryLast.Pops = SFile().Pops + BinaryGenotypePop("bin");
  binaryLast.Output = "hp_stat;\nattach_rep;\n";

  const ErrorCase cases[] = {
      {"qtlh2 after a smaller h2", WithGlobal("nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.4;\nphvar = 2;\n"),
       "0.4;", "Error - QTL heritability cannot be larger than overal heritability"},
      {"h2 after a larger qtlh2", WithGlobal("nrep = 1;\nqtlh2 = 0.4;\nphvar = 2;\nh2 = 0.3;\n"),
       "0.3;", "Error - QTL heritability cannot be larger than overal heritability"},
      {"tiny phvar", WithGlobal("nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 0.0001;\n"),
       "0.0001", "Error - Phenotypic variance cannot be very small"},
      {"seed names the previous-seed file",
       WithGlobal(std::string(kReq) + "seed = \" seed.prv\t\";\n"), "\" seed.prv",
       "Error - File name specified is a reserved file name"},
      {"seed of blanks only", WithGlobal(std::string(kReq) + "seed = \"   \";\n"), "\"   \"",
       "Error - Invalid file name"},
      {"seed path above 500 characters",
       WithGlobal(std::string(kReq) + "seed = \"" + std::string(501, 's') + "\";\n"), "\"sss",
       "Error - Path is too big"},
      {"title of 1001 characters",
       WithGlobal(std::string(kReq) + "title = \"" + title1001 + "\";\n"), "\"ttt",
       "Error - Title is too long. It cannot be longer than 1000 characters"},
      {"output folder .", WithOutput("output_folder = \".\";\n"), "\".\"",
       "Error - Illegal statement"},
      {"output folder ..", WithOutput("output_folder = \"..\";\n"), "\"..\"",
       "Error - Illegal statement"},
      {"output folder of 499 characters",
       WithOutput("output_folder = \"" + longPath + "\";\n"), "\"ddd", "Error - Path is too big"},
      {"attach_rep with a binary genotype population first", binaryFirst.Text(), "attach_rep",
       "Error - merge_rep and /binary cannot be used together"},
      {"attach_rep with a binary genotype population last", binaryLast.Text(), "attach_rep",
       "Error - merge_rep and /binary cannot be used together"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(StoppedWith(TranslateInChild(c.Text), ErrorReport(c.Text, c.At, c.Message)));
  }
}

TEST(GlobalOutputStatements, DerivedVariancesDoNotDependOnStatementOrder) {
  const char* orders[] = {
      "h2 = 0.3;\nqtlh2 = 0.1;\nphvar = 2;\n", "h2 = 0.3;\nphvar = 2;\nqtlh2 = 0.1;\n",
      "qtlh2 = 0.1;\nh2 = 0.3;\nphvar = 2;\n", "qtlh2 = 0.1;\nphvar = 2;\nh2 = 0.3;\n",
      "phvar = 2;\nh2 = 0.3;\nqtlh2 = 0.1;\n", "phvar = 2;\nqtlh2 = 0.1;\nh2 = 0.3;\n",
  };
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    auto t = Translate<unsigned char>(WithGlobal(std::string("nrep = 3;\n") + order));
    EXPECT_DOUBLE_EQ(t.Sim->VarPoly, 0.4);
    EXPECT_DOUBLE_EQ(t.Sim->VarQTL, 0.2);
    EXPECT_DOUBLE_EQ(t.Sim->VarRes, 1.4);
    EXPECT_EQ(t.Sim->NRep, 3);
  }
  auto same =
      Translate<unsigned char>(WithGlobal("nrep = 1;\nh2 = 0.4;\nqtlh2 = 0.4;\nphvar = 5;\n"));
  EXPECT_DOUBLE_EQ(same.Sim->VarPoly, 0.0);
  EXPECT_DOUBLE_EQ(same.Sim->VarQTL, 2.0);
  EXPECT_DOUBLE_EQ(same.Sim->VarRes, 3.0);
}

// With h2 = 1 the residual variance is phvar less its two parts, which rounding leaves a few
// ulps off zero, on either side; it must be exactly 0, or a phenotype draws with sqrt of -3e-17.
TEST(GlobalOutputStatements, FullHeritabilityLeavesNoResidualVariance) {
  const char* const cases[] = {
      "qtlh2 = 0.1;\nphvar = 1;\n",  "qtlh2 = 0.2;\nphvar = 1;\n",
      "qtlh2 = 0.3;\nphvar = 1;\n",  "qtlh2 = 0.15;\nphvar = 0.7;\n",
      "qtlh2 = 0.9;\nphvar = 12345.678;\n", "qtlh2 = 1;\nphvar = 3;\n",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    auto t = Translate<unsigned char>(WithGlobal(std::string("nrep = 1;\nh2 = 1;\n") + c));
    EXPECT_EQ(t.Sim->VarRes, 0.0);
    EXPECT_NEAR(t.Sim->VarPoly + t.Sim->VarQTL, t.Sim->PhVar, 1e-12 * t.Sim->PhVar);
  }
  auto nearly =
      Translate<unsigned char>(WithGlobal("nrep = 1;\nh2 = 0.99999;\nqtlh2 = 0.1;\nphvar = 1;\n"));
  EXPECT_NEAR(nearly.Sim->VarRes, 1e-5, 1e-15);
}

TEST(GlobalOutputStatements, PathsAndTextsAreStoredAsTheRunUsesThem) {
  struct PathCase {
    std::string Global, Output, Seed, Folder;
  };
  const PathCase cases[] = {
      {"seed = \"dir\\f\";\n", "output_folder = \"a\\b\";\n", "dir/f", "a/b"},
      // the reserved name is case-sensitive; blanks around a seed name are dropped, around a
      // folder kept
      {"seed = \" Seed.prv \";\n", "output_folder = \" x \";\n", "Seed.prv", " x "},
      {"", "output_folder = \"" + std::string(498, 'd') + "\";\n", "", std::string(498, 'd')},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.Global + c.Output);
    std::strcpy(RunSeed.SeedFileName, "");
    SFile f;
    f.Global += c.Global;
    f.Output = c.Output;
    auto t = Translate<unsigned char>(f.Text());
    EXPECT_EQ(std::string(RunSeed.SeedFileName), c.Seed);
    EXPECT_EQ(std::string(t.Sim->OutputFolder), c.Folder);
  }

  const std::string title(1000, 'T');
  SFile f;
  f.Global += "title = \"" + title + "\";\nsystem = \"echo  Done \" /nrep;\n";
  auto t = Translate<unsigned char>(f.Text());
  ASSERT_NE(t.Sim->Title, nullptr);
  EXPECT_EQ(std::string(t.Sim->Title), title);
  EXPECT_TRUE(t.Sim->TitleGiven);
  EXPECT_EQ(std::string(t.Sim->SystemCmd), "echo  Done ");
  EXPECT_TRUE(t.Sim->SystemGiven);
  EXPECT_TRUE(t.Sim->SystemNRep);
}

TEST(GlobalOutputStatements, DefaultsHoldWhereNoStatementIsGiven) {
  auto t = Translate<unsigned char>(SFile().Text());
  const auto& s = *t.Sim;
  EXPECT_EQ(s.Title, nullptr);
  EXPECT_FALSE(s.TitleGiven);
  EXPECT_EQ(s.NThread, 0);
  EXPECT_TRUE(s.MaleRec);
  EXPECT_FALSE(s.JointPop);
  EXPECT_TRUE(s.EBVLock);
  EXPECT_FALSE(s.SkipInbreeding);
  EXPECT_FALSE(s.SystemGiven);
  EXPECT_FALSE(s.SystemNRep);
  for (char c : s.OutputFolder) ASSERT_EQ(c, '\0');
  EXPECT_FALSE(s.AttachRep || s.LinkageMap || s.AlleleEffect || s.HPStat || s.MonitorHPHomo ||
               s.AlleleLabel);
  EXPECT_EQ(s.MonitorFreq, 50);
  EXPECT_EQ(s.NoPop, 1);
  EXPECT_FALSE(s.AnySeq);
  // genome-level defaults
  EXPECT_EQ(s.MissRateMrk + s.MissRateQTL + s.ErrRateMrk + s.ErrRateQTL, 0);
  EXPECT_EQ(s.MissShapeMrk, -1);
  EXPECT_EQ(s.MissShapeQTL, -1);
  EXPECT_EQ(s.ErrShapeMrk, -1);
  EXPECT_EQ(s.ErrShapeQTL, -1);
  EXPECT_EQ(s.MeanCrossover, 1.0);
  EXPECT_EQ(s.Interference, 0);
  EXPECT_FALSE(s.CompleteInterference);
  EXPECT_FALSE(s.RMposG || s.RQposG || s.R1MposG || s.R1QposG);
  EXPECT_EQ(s.Mut.MrkMutRate, 0);
  EXPECT_EQ(s.Mut.QTLMutRate, 0);
  EXPECT_FALSE(s.Mut.MrkRecurrent || s.Mut.QTLRecurrent);
  EXPECT_FALSE(s.SelectSegLoci);
  EXPECT_EQ(s.MafThrMrk, -1);
  EXPECT_EQ(s.MafThrQTL, -1);
  EXPECT_EQ(s.AscertBias2, -1);
  EXPECT_EQ(s.NMrkSel, -1);
  EXPECT_EQ(s.NQTLSel, -1);
}

TEST(GlobalOutputStatements, FlagsAndOptionsAreStored) {
  SFile f;
  f.Global = "nthread = 7;\nnrep = 2;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 2;\nno_male_rec;\n"
             "joint_pop /unlock_ebv;\nskip_inbreeding;\n";
  f.Output = "linkage_map;\nallele_effect;\nallele_label;\nhp_stat;\nmonitor_hp_homo /freq 7;\n"
             "attach_rep;\n";
  auto t = Translate<unsigned char>(f.Text());
  const auto& s = *t.Sim;
  EXPECT_EQ(s.NThread, 7);
  EXPECT_EQ(s.NRep, 2);
  EXPECT_FALSE(s.MaleRec);
  EXPECT_TRUE(s.JointPop);
  EXPECT_FALSE(s.EBVLock);
  EXPECT_TRUE(s.SkipInbreeding);
  EXPECT_TRUE(s.LinkageMap && s.AlleleEffect && s.AlleleLabel && s.HPStat && s.MonitorHPHomo &&
              s.AttachRep);
  EXPECT_EQ(s.MonitorFreq, 7);
}
