// The output file set: naming per replicate and with attach_rep, which files a run opens, and
// the refusal of population names whose files would overwrite another output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/layout.h"
#include "output/sim_fixture.h"
#include "support/run_binary.h"

namespace orvak_test {
namespace {

const std::vector<std::vector<LocusSpec>> kGenome = {{{'M', 2}, {'Q', 2}, {'M', 3}},
                                                     {{'M', 2}, {'Q', 4}}};

void SetFolder(SimClass<unsigned char>& s, const std::string& dir) {
  std::snprintf(s.OutputFolder, sizeof s.OutputFolder, "%s/", dir.c_str());
}

TEST(OutputFiles, NamesPerReplicateAndWithAttachRep) {
  struct Case {
    bool attach;
    int rep;
    const char* file;
  };
  const Case cases[] = {{false, 1, "p1_mrk_001.txt"},
                        {false, 12, "p1_mrk_012.txt"},
                        {false, 1000, "p1_mrk_1000.txt"},
                        {true, 1, "p1_mrk.txt"},
                        {true, 2, "p1_mrk.txt"}};
  SimFixture<unsigned char> f(kGenome);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    SetFolder(*f.sim, dir.Path());
    f.sim->AttachRep = c.attach;
    FILE* fp = f.sim->MyOpenMergeFile(c.rep, false, "%s%s_mrk", f.sim->OutputFolder, "p1");
    ASSERT_NE(fp, nullptr);
    std::fputs("x\n", fp);
    std::fclose(fp);
    EXPECT_EQ(ReadFile(dir / c.file), "x\n");
  }
}

// The replicate title: "Replicate %3d" centred with one blank each side in 80 columns of '~'.
void ExpectTitle(const std::string& line, int rep) {
  char title[32];
  std::snprintf(title, sizeof title, " Replicate %3d ", rep);
  ASSERT_EQ(line.size(), 80u) << line;
  const size_t at = line.find(title);
  ASSERT_NE(at, std::string::npos) << line;
  EXPECT_EQ(line.find_first_not_of('~'), at);
  EXPECT_EQ(line.find_last_not_of('~'), at + std::strlen(title) - 1);
  const int left = static_cast<int>(at);
  const int right = 80 - left - static_cast<int>(std::strlen(title));
  EXPECT_LE(std::abs(left - right), 1);
}

// Three replicates of a genotype file written once per replicate and once attached: the
// attached file holds the three per-replicate contents, each after its title line.
TEST(OutputFiles, AttachRepHoldsThePerReplicateContentInSections) {
  TempDir dir;
  std::string perRep[3];
  std::string attached;
  for (bool attach : {false, true}) {
    SimFixture<unsigned char> f(kGenome);
    f.Populate(3, 3);
    SimClass<unsigned char>& s = *f.sim;
    SetFolder(s, dir.Path());
    s.AttachRep = attach;
    f.pop->OutGeno = true;
    s.MissRateMrk = 0.3;
    s.MissShapeMrk = s.ErrShapeMrk = s.MissShapeQTL = s.ErrShapeQTL = -1;
    MyRnd.init_genrand(31);
    for (int rep = 1; rep <= 3; ++rep) {
      s.OpenOutputStreams(rep, false);
      ASSERT_NE(s.FpMrk, nullptr);
      s.SaveGenotype(0, 5, 0, 0);
      s.SaveGenotype(0, 5, 0, 1);
      std::fclose(s.FpMrk);
      std::fclose(s.FpQTL);
    }
  }
  for (int rep = 1; rep <= 3; ++rep) {
    char name[32];
    std::snprintf(name, sizeof name, "p1_mrk_%03d.txt", rep);
    perRep[rep - 1] = ReadFile(dir / name);
    EXPECT_NE(perRep[rep - 1].find("Genotypes"), std::string::npos);
  }
  attached = ReadFile(dir / "p1_mrk.txt");
  size_t at = 0;
  for (int rep = 1; rep <= 3; ++rep) {
    SCOPED_TRACE(rep);
    const size_t eol = attached.find('\n', at);
    ASSERT_NE(eol, std::string::npos);
    ExpectTitle(attached.substr(at, eol - at), rep);
    at = eol + 1;
    EXPECT_EQ(attached.substr(at, perRep[rep - 1].size()), perRep[rep - 1]);
    at += perRep[rep - 1].size();
  }
  EXPECT_EQ(at, attached.size());
}

// Which files a replicate and a population open, for a few requests and genomes.
TEST(OutputFiles, OpensExactlyTheRequestedFiles) {
  struct Case {
    const char* what;
    std::vector<std::vector<LocusSpec>> genome;
    unsigned char format;
    bool linkageMap;
    std::vector<std::string> want;  // replicate 1 files besides the pedigree
    bool historical = false;        // hp_stat, monitor_hp_homo and allele_effect
  };
  const std::vector<std::vector<LocusSpec>> noQTL = {{{'M', 2}, {'M', 2}}};
  const Case cases[] = {
      {"genotype, markers and QTL", kGenome, 0, true,
       {"lm_mrk_001.txt", "lm_qtl_001.txt", "p1_mrk_001.txt", "p1_qtl_001.txt",
        "p1_freq_mrk_001.txt", "p1_freq_qtl_001.txt", "p1_ld_decay_001.txt",
        "p1_crosso_001.txt", "p1_data_001.txt", "p1_stat_001.txt"}},
      {"no QTL in the genome", noQTL, 0, true,
       {"lm_mrk_001.txt", "p1_mrk_001.txt", "p1_freq_mrk_001.txt", "p1_ld_decay_001.txt",
        "p1_crosso_001.txt", "p1_data_001.txt", "p1_stat_001.txt"}},
      {"merged genotypes", kGenome, GenoSeq, true,
       {"lm_mrk_001.txt", "lm_qtl_001.txt", "lm_mrk_qtl_001.txt", "p1_mrk_qtl_001.txt",
        "p1_freq_mrk_001.txt", "p1_freq_qtl_001.txt", "p1_ld_decay_001.txt",
        "p1_crosso_001.txt", "p1_data_001.txt", "p1_stat_001.txt"}},
      {"merged genotypes, no linkage map", kGenome, GenoSeq, false,
       {"p1_mrk_qtl_001.txt", "p1_freq_mrk_001.txt", "p1_freq_qtl_001.txt",
        "p1_ld_decay_001.txt", "p1_crosso_001.txt", "p1_data_001.txt", "p1_stat_001.txt"}},
      {"historical statistics and QTL effects", kGenome, 0, false,
       {"hp_stat_001.txt", "hp_homo_mrk_001.txt", "hp_homo_qtl_001.txt", "effect_qtl_001.txt",
        "p1_mrk_001.txt", "p1_qtl_001.txt", "p1_freq_mrk_001.txt", "p1_freq_qtl_001.txt",
        "p1_ld_decay_001.txt", "p1_crosso_001.txt", "p1_data_001.txt", "p1_stat_001.txt"},
       true},
      {"historical statistics without QTL", noQTL, 0, false,
       {"hp_stat_001.txt", "hp_homo_mrk_001.txt", "p1_mrk_001.txt", "p1_freq_mrk_001.txt",
        "p1_ld_decay_001.txt", "p1_crosso_001.txt", "p1_data_001.txt", "p1_stat_001.txt"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SimFixture<unsigned char> f(c.genome);
    SimClass<unsigned char>& s = *f.sim;
    SetFolder(s, dir.Path());
    s.LinkageMap = c.linkageMap;
    s.HPStat = s.MonitorHPHomo = s.AlleleEffect = c.historical;
    CPopulation<unsigned char>& p = *f.pop;
    p.OutGeno = p.OutFreq = p.OutLD = p.OutCrossover = p.OutData = p.OutStat = true;
    p.GenoFormat = c.format;
    s.OpenOutputStreams(1, true);
    s.OpenLinkageMaps(1);
    s.OpenOutputStreams(1, false);
    for (FILE* fp : {s.FpHPStat, s.FpHPHomoMrk, s.FpHPHomoQTL, s.FpLmMrk, s.FpLmQTL, s.FpLmMrkQTL,
                     s.FpEffectQTL, s.FpPedigree, s.FpMrkQTL, s.FpMrk, s.FpQTL, s.FpFreqMrk,
                     s.FpFreqQTL, s.FpLDDecay, s.FpCrosso, s.FpData, s.FpStat})
      if (fp) std::fclose(fp);
    std::vector<std::string> want = c.want;
    want.push_back("pedigree_001.txt");
    for (const std::string& name : want) EXPECT_TRUE(FileExists(dir / name)) << name;
    int n = 0;
    for (const char* any : {"hp_stat_001.txt", "hp_homo_mrk_001.txt", "hp_homo_qtl_001.txt",
                            "effect_qtl_001.txt", "lm_mrk_001.txt", "lm_qtl_001.txt",
                            "lm_mrk_qtl_001.txt", "p1_mrk_001.txt", "p1_qtl_001.txt",
                            "p1_mrk_qtl_001.txt", "p1_freq_mrk_001.txt", "p1_freq_qtl_001.txt",
                            "p1_ld_decay_001.txt", "p1_crosso_001.txt", "p1_data_001.txt",
                            "p1_stat_001.txt", "pedigree_001.txt"})
      n += FileExists(dir / any);
    EXPECT_EQ(n, static_cast<int>(want.size()));
  }
}

TEST(OutputFiles, BinaryGenotypeFilesHaveNoTitleWithAttachRep) {
  TempDir dir;
  SimFixture<unsigned char> f(kGenome);
  SimClass<unsigned char>& s = *f.sim;
  SetFolder(s, dir.Path());
  s.AttachRep = true;
  f.pop->OutGeno = f.pop->OutStat = true;
  f.pop->GenoFormat = GenoBinary;
  s.OpenOutputStreams(1, false);
  for (FILE* fp : {s.FpMrk, s.FpQTL, s.FpStat}) std::fclose(fp);
  EXPECT_EQ(ReadFile(dir / "p1_mrk.txt"), "");
  EXPECT_EQ(ReadFile(dir / "p1_qtl.txt"), "");
  EXPECT_NE(ReadFile(dir / "p1_stat.txt"), "");
}

// Two outputs of one run must never share a file name.
struct ClashCase {
  const char* what;
  std::vector<std::string> names;
  bool linkageMap, alleleEffect, monitorHomo;
  std::vector<std::string> outputs;  // per population: g genotype, f allele_freq, s stat
  const char* message;               // null: accepted
};

void SetUpPops(SimFixture<unsigned char>& f, const ClashCase& c,
               std::vector<CPopulation<unsigned char>>& pops, std::vector<std::string>& names) {
  SimClass<unsigned char>& s = *f.sim;
  names = c.names;
  pops.assign(names.size(), CPopulation<unsigned char>());
  for (size_t k = 0; k < names.size(); ++k) {
    pops[k].Name = &names[k][0];
    pops[k].OutGeno = c.outputs[k].find('g') != std::string::npos;
    pops[k].OutFreq = c.outputs[k].find('f') != std::string::npos;
    pops[k].OutStat = c.outputs[k].find('s') != std::string::npos;
  }
  s.Pop = pops.data();
  s.NoPop = static_cast<int>(pops.size());
  s.LinkageMap = c.linkageMap;
  s.AlleleEffect = c.alleleEffect;
  s.MonitorHPHomo = c.monitorHomo;
}

const ClashCase kClashCases[] = {
    {"lm beside the linkage maps", {"lm"}, true, false, false, {"g"},
     "The output file \"lm_mrk\" would be written both for the run \\(linkage_map\\) and for "
     "population \"lm\" \\(genotype\\).\nPlease give population \"lm\" another name"},
    {"effect beside the QTL effects", {"p", "effect"}, false, true, false, {"g", "g"},
     "\"effect_qtl\" would be written both for the run \\(allele_effect\\) and for population "
     "\"effect\" \\(genotype\\)"},
    {"a beside a_freq", {"a", "a_freq"}, false, false, false, {"f", "g"},
     "\"a_freq_mrk\" would be written both for population \"a\" \\(allele_freq\\) and for "
     "population \"a_freq\" \\(genotype\\).\nPlease give population \"a_freq\" another name"},
    {"hp_homo beside the homozygosity files", {"hp_homo"}, false, false, true, {"g"},
     "\"hp_homo_mrk\""},
    {"lm without linkage maps", {"lm"}, false, false, false, {"g"}, nullptr},
    {"a and a_freq writing different files", {"a", "a_freq"}, false, false, false, {"s", "gs"},
     nullptr},
    {"effect writing markers only", {"effect"}, false, true, false, {"f"}, nullptr},
};

TEST(OutputFilesDeathTest, PopulationNamesThatWouldOverwriteAnotherOutputAreRefused) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  for (const ClashCase& c : kClashCases) {
    SCOPED_TRACE(c.what);
    SimFixture<unsigned char> f(kGenome);
    std::vector<CPopulation<unsigned char>> pops;
    std::vector<std::string> names;
    SetUpPops(f, c, pops, names);
    if (c.message)
      EXPECT_EXIT(f.sim->CheckOutputNames(), testing::ExitedWithCode(1), c.message);
    else
      f.sim->CheckOutputNames();
  }
}

// The replicate's files are not opened when names clash: nothing is overwritten.
TEST(OutputFilesDeathTest, OpeningTheRunFilesChecksTheNamesFirst) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  TempDir dir;
  SimFixture<unsigned char> f(kGenome);
  std::vector<CPopulation<unsigned char>> pops;
  std::vector<std::string> names;
  SetUpPops(f, kClashCases[0], pops, names);
  SetFolder(*f.sim, dir.Path());
  EXPECT_EXIT(f.sim->OpenOutputStreams(1, true), testing::ExitedWithCode(1), "lm_mrk");
  EXPECT_FALSE(FileExists(dir / "pedigree_001.txt"));
}

TEST(OutputFilesDeathTest, FileNamesLongerThan511CharactersStopTheRun) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  SimFixture<unsigned char> f(kGenome);
  std::string folder(498, 'd');
  folder += "/";
  std::snprintf(f.sim->OutputFolder, sizeof f.sim->OutputFolder, "%s", folder.c_str());
  EXPECT_EXIT(f.sim->MyOpenMergeFile(1, true, "%s%s_freq_mrk", f.sim->OutputFolder, "p1"),
              testing::ExitedWithCode(1), "File name is longer than 511 characters");
}

}  // namespace
}  // namespace orvak_test

// A clash of file names is refused before the run starts: no summary, no data file.
TEST(OutputFileSet, ClashingNamesStopTheRunBeforeItStarts) {
  orvak_test::TempDir dir;
  std::string prm = orvak_test::ReadFile(std::string(ORVAK_FIXTURES) + "/minimal.prm");
  const std::string from = "begin_pop = \"p1\";";
  prm.replace(prm.find(from), from.size(), "begin_pop = \"lm\";");
  const std::string popEnd = "  ls = 2;\n";
  prm.replace(prm.find(popEnd), popEnd.size(),
              popEnd + "  begin_popoutput;\n    genotype;\n  end_popoutput;\n");
  prm += "begin_output;\n  output_folder = \"out\";\n  linkage_map;\nend_output;\n";
  dir.Write("clash.prm", prm);
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult r = orvak_test::RunOrvak({"clash.prm"}, opt);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("The output file \"lm_mrk\" would be written both for the run "
                       "(linkage_map) and for population \"lm\" (genotype)."),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Out.find("Max. no. threads"), std::string::npos);
  EXPECT_FALSE(orvak_test::FileExists(dir / "out/lm_mrk_001.txt"));
}
