// The cross-section checks after translation: every error text, the warnings and their count,
// the fixed-litter notes, LD output switched off, and all errors printed before one stop.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "checks_harness.h"

namespace checks_test {
namespace {

using Edit = std::function<void(SControl&)>;

const std::string kP2FromHp = SControl::Pop("p2", "", SControl::Founders(5, 10));

struct StopCase {
  const char* Name;
  Edit Change;
  std::string Want;  // everything printed before the stop
};

const StopCase kStopCases[] = {
    {"QTL variance without QTL",
     [](SControl& c) {
       c.Chr1 = c.Chr2 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "rnd", 0);
     },
     "Error - Variance explained by QTL is >0 but no QTL is defined\n"},
    {"gamma effects on one chromosome only",
     [](SControl& c) {
       c.Chr1 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "rndg 0.4");
       c.Chr2 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "pd 0.5 0.5");
     },
     "Error - Either all QTL variances or none of them must be sampled randomly with the same "
     "distribution\n"},
    {"normal and uniform effects mixed",
     [](SControl& c) { c.Chr2 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "rndn"); },
     "Error - Either all QTL variances or none of them must be sampled randomly with the same "
     "distribution\n"},
    {"gamma shapes differ",
     [](SControl& c) {
       c.Chr1 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "rndg 0.4");
       c.Chr2 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "rndg 0.5");
     },
     "Error - Shape parameters of the gamma distributions must be the same for all "
     "chromosomes\n"},
    {"marker cld with listed allele numbers",
     [](SControl& c) { c.Chr2 = SControl::Chr("cld = m;\n", "rnd 2 3", "rnd"); },
     "Error - Chromosome 2: 'cld' for markers can be specified only if number of marker alleles "
     "('nma') is the same for all loci ('nma' must be set to 'all n') and marker allele "
     "frequencies should be the same for all loci ('maf' must be set to 'eql' or 'all ...')\n"},
    {"QTL cld with drawn frequencies",
     [](SControl& c) { c.Chr1 = SControl::Chr("cld = q;\n", "all 2", "eql", "all 2", "rnd"); },
     "Error - Chromosome 1: 'cld' for QTL can be specified only if number of QTL alleles ('nqa') "
     "is the same for all loci ('nqa' must be set to 'all n') and QTL allele frequencies should "
     "be the same for all loci ('qaf' must be set to 'eql' or 'all ...')\n"},
    {"joint cld with unequal allele numbers",
     [](SControl& c) { c.Chr1 = SControl::Chr("cld = mq;\n", "all 2", "eql", "all 3", "eql"); },
     "Error - Chromosome 1: To create complete LD between markers and QTL using 'cld', both "
     "marker and QTL loci should have the same number of alleles\n"},
    {"joint cld with unequal frequencies",
     [](SControl& c) {
       c.Chr2 = SControl::Chr("cld = mq;\n", "all 2", "all 0.3 0.7", "all 2", "all 0.6 0.4");
     },
     "Error - Chromosome 2: To create complete LD between markers and QTL using 'cld', both "
     "marker and QTL should have the same allele frequencies ('maf' and 'qaf' must be set to "
     "'eql' or 'all ...')\n"},
    {"joint cld with equal against listed frequencies",
     [](SControl& c) {
       c.Chr2 = SControl::Chr("cld = mq;\n", "all 2", "eql", "all 2", "all 0.4 0.6");
     },
     "Error - Chromosome 2: To create complete LD between markers and QTL using 'cld', both "
     "marker and QTL should have the same allele frequencies ('maf' and 'qaf' must be set to "
     "'eql' or 'all ...')\n"},
    {"males of the first historical generation",
     [](SControl& c) { c.Hp = "hg_size = 100 [0] 80 [10];\nnmfhg = 100;\nnmlhg = 40;\n"; },
     "Error - Value for 'nmfhg' (Number of males) cannot be larger than size of the first "
     "historical generation - 1\n"},
    {"males of the last historical generation",
     [](SControl& c) { c.Hp = "hg_size = 100 [0] 80 [10];\nnmfhg = 50;\nnmlhg = 80;\n"; },
     "Error - Value for 'nmlhg' (Number of males) cannot be larger than size of the last "
     "historical generation - 1\n"},
    {"historical generation numbers not rising",
     [](SControl& c) { c.Hp = "hg_size = 100 [0] 100 [100] 100 [100] 100 [50];\n"; },
     "Error - Historical generation numbers are not in ascending order\n"},
    {"more sires than dams",
     [](SControl& c) { c.Pops = SControl::Pop("p1", "", SControl::Founders(60, 50)); },
     "Warning - Pop \"p1\" G1: Sires do not have equal number of mates\n"
     "Error - Pop \"p1\" G1: Number of sires is larger than number of dams\n"
     "Warning - Pop \"p1\" G2: Sires do not have equal number of mates\n"
     "Error - Pop \"p1\" G2: Number of sires is larger than number of dams\n"},
    {"litter-fixed sexes with random union of gametes",
     [](SControl& c) { c.Pops = SControl::Pop("p1", "pmp = 0.5 /fix_litter;\nmd = rnd_ug;\n"); },
     "Error - Pop \"p1\": Inappropriate sex ratio option. 'fix_litter' cannot be used when "
     "mating design is based on random union of gametes ('rnd_ug')\n"},
    {"selection on EBV without an estimation method",
     [](SControl& c) { c.Pops = kP2FromHp + SControl::Pop("p1", "sd = ebv;\n"); },
     "Error - Pop \"p1\": EBV estimation method is not specified\n"},
    {"culling on EBV without an estimation method",
     [](SControl& c) { c.Pops = SControl::Pop("p1", "cd = ebv /l;\n"); },
     "Error - Pop \"p1\": EBV estimation method is not specified\n"},
    {"assortative mating on EBV without an estimation method",
     [](SControl& c) { c.Pops = SControl::Pop("p1", "md = p_assort /ebv;\n"); },
     "Error - Pop \"p1\": EBV estimation method is not specified\n"},
    {"joint evaluation with different methods",
     [](SControl& c) {
       c.Global += "joint_pop;\n";
       c.Pops = SControl::Pop("p1", "ebv_est = blup;\n") +
                SControl::Pop("p2", "ebv_est = approx;\n", SControl::Founders(5, 10));
     },
     "Error - For joint analysis of populations, EBV estimation method should be the same for "
     "all populations\n"},
    {"joint evaluation with different accuracies",
     [](SControl& c) {
       c.Global += "joint_pop;\n";
       c.Pops = SControl::Pop("p1", "ebv_est = accur 0.5;\n") +
                SControl::Pop("p2", "ebv_est = accur 0.6;\n", SControl::Founders(5, 10)) +
                SControl::Pop("p3", "ebv_est = accur 0.7;\n", SControl::Founders(5, 10));
     },
     "Error - For joint analysis of populations, EBV estimation method should be the same for "
     "all populations\n"},
    {"SNP codes with a possible third marker allele",
     [](SControl& c) {
       c.Pops = SControl::Pop("p1", "begin_popoutput;\ngenotype /snp_code;\nend_popoutput;\n");
       c.Chr2 = SControl::Chr("", "rnd 2 3", "rnd");
     },
     "Error - Pop \"p1\": '/snp_code' can be specified only when markers are bi-allelic..\n"},
    {"SNP codes with new marker alleles by mutation",
     [](SControl& c) {
       c.Pops = SControl::Pop("p1", "begin_popoutput;\ngenotype /snp_code;\nend_popoutput;\n");
       c.Genome = "mmutr = 0.0001;\n";
     },
     "Error - Pop \"p1\": '/snp_code' can only be specified when markers are bi-allelic. Make "
     "sure mutations for markers are recurrent.\n"},
    {"sequence codes with three QTL alleles",
     [](SControl& c) {
       c.Pops = SControl::Pop("p1", "begin_popoutput;\ngenotype /seq;\nend_popoutput;\n");
       c.Chr1 = SControl::Chr("", "all 2", "eql", "all 3");
     },
     "Error - Pop \"p1\": '/seq' can be specified only when markers and QTLs are bi-allelic..\n"},
    {"sequence codes with new QTL alleles by mutation",
     [](SControl& c) {
       c.Pops = SControl::Pop("p1", "begin_popoutput;\ngenotype /seq;\nend_popoutput;\n");
       c.Genome = "mmutr = 0.0001 /recurrent;\nqmutr = 0.0001;\n";
     },
     "Error - Pop \"p1\": '/seq' can only be specified when markers and QTLs are bi-allelic. "
     "Make sure mutations for both markers and QTLs are recurrent.\n"},
};

TEST(CheckParam, ErrorsStopTheRunAfterTheirText) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.Name);
    SControl control;
    c.Change(control);
    const SChecked r = Check(control);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.Want + ChecksStop());
  }
}

struct PassCase {
  const char* Name;
  Edit Change;
  std::string Want;  // warnings printed
  int Warnings;
};

const PassCase kPassCases[] = {
    {"the default file", [](SControl&) {}, "", 0},
    {"equal gamma shapes",
     [](SControl& c) {
       c.Chr1 = c.Chr2 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "rndg 0.4");
     },
     "", 0},
    {"variance shares on every chromosome",
     [](SControl& c) {
       c.Chr1 = c.Chr2 = SControl::Chr("", "all 2", "eql", "all 2", "eql", "pd 0.5 0.5");
     },
     "", 0},
    {"cld on equal allele numbers and frequencies",
     [](SControl& c) {
       c.Chr1 = SControl::Chr("cld = m q;\n", "all 3", "all 0.2 0.3 0.5", "all 2", "eql");
       c.Chr2 = SControl::Chr("cld = mq;\n", "all 2", "all 0.3 0.7", "all 2", "all 0.7 0.3");
     },
     "", 0},
    {"joint cld between equal and listed equal frequencies",
     [](SControl& c) {
       c.Chr2 = SControl::Chr("cld = mq;\n", "all 2", "eql", "all 2", "all 0.5 0.5");
     },
     "", 0},
    {"one male less than the historical sizes",
     [](SControl& c) { c.Hp = "hg_size = 100 [0] 80 [10];\nnmfhg = 99;\nnmlhg = 79;\n"; }, "", 0},
    {"sires that do not share the dams evenly",
     [](SControl& c) { c.Pops = SControl::Pop("p1", "", SControl::Founders(20, 50)); },
     "Warning - Pop \"p1\" G1: Sires do not have equal number of mates\n"
     "Warning - Pop \"p1\" G2: Sires do not have equal number of mates\n",
     2},
    {"sires that share the dams evenly",
     [](SControl& c) { c.Pops = SControl::Pop("p1", "", SControl::Founders(25, 50)); }, "", 0},
    {"random union of gametes needs no mates per sire",
     [](SControl& c) {
       c.Pops = SControl::Pop("p1", "md = rnd_ug;\n", SControl::Founders(60, 50));
     },
     "", 0},
    {"males without records",
     [](SControl& c) {
       c.Global += "no_male_rec;\n";
       c.Pops = SControl::Pop("p1", "sd = phen /h;\ncd = phen;\n",
                              "male [n = 10, pop = \"hp\", select = phen];\n"
                              "female [n = 20, pop = \"hp\", select = phen];\n") +
                SControl::Pop("p2", "sd = tbv;\n",
                              "male [n = 5, pop = \"p1\", gen = 2, select = phen /l];\n"
                              "male [n = 5, pop = \"p1\", gen = 1, select = tbv];\n"
                              "female [n = 10, pop = \"p1\", gen = 2, select = phen];\n");
     },
     "Warning - Pop \"p1\": Males do not have phenotypic record therefore selection design for "
     "males is set to random.\n"
     "Warning - Pop \"p1\": Males do not have phenotypic record therefore culling design for "
     "males is set to random.\n"
     "Warning - Pop \"p1\": Males do not have phenotypic record therefore male founders are "
     "selected randomly from the historical population.\n"
     "Warning - Pop \"p2\": Males do not have phenotypic record therefore male founders are "
     "selected randomly from generation 2 of population \"p1\".\n",
     4},
    {"inbreeding skipped",
     [](SControl& c) {
       c.Global += "skip_inbreeding;\n";
       c.Pops = SControl::Pop("p1", "md = minf;\nebv_est = blup;\n") +
                SControl::Pop("p2", "md = maxf;\n", SControl::Founders(5, 10));
     },
     "Warning - Inbreeding is ignored in simulating polygenic effect.\n"
     "To account for inbreeding, remove 'skip_inbreeding' command.\n"
     "Warning - Pop \"p1\": Inbreeding is ignored in BLUP estimation of breeding values.\n"
     "To account for inbreeding, remove 'skip_inbreeding' command.\n"
     "Warning - Pop \"p1\": Inbreeding is ignored in optimization of matings.\n"
     "To account for inbreeding, remove 'skip_inbreeding' command.\n"
     "Warning - Pop \"p2\": Inbreeding is ignored in optimization of matings.\n"
     "To account for inbreeding, remove 'skip_inbreeding' command.\n",
     4},
    {"inbreeding skipped without polygenic variance",
     [](SControl& c) {
       c.Global = "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.3;\nphvar = 1;\nskip_inbreeding;\n";
     },
     "", 0},
    {"joint evaluation unlocked with different methods",
     [](SControl& c) {
       c.Global += "joint_pop /unlock_ebv;\n";
       c.Pops = SControl::Pop("p1", "ebv_est = blup;\n") +
                SControl::Pop("p2", "ebv_est = approx;\n", SControl::Founders(5, 10));
     },
     "", 0},
    {"joint evaluation with one method",
     [](SControl& c) {
       c.Global += "joint_pop;\n";
       c.Pops = SControl::Pop("p1", "ebv_est = approx /mnp_male 3;\n") +
                SControl::Pop("p2", "ebv_est = approx /mnp_male 3;\n", SControl::Founders(5, 10));
     },
     "", 0},
    {"SNP and sequence codes with recurrent mutation",
     [](SControl& c) {
       c.Pops = SControl::Pop("p1", "begin_popoutput;\ngenotype /snp_code;\nend_popoutput;\n") +
                SControl::Pop("p2", "begin_popoutput;\ngenotype /seq;\nend_popoutput;\n",
                              SControl::Founders(5, 10));
       c.Genome = "mmutr = 0.0001 /recurrent;\nqmutr = 0.0001 /recurrent;\n";
     },
     "", 0},
};

TEST(CheckParam, PassingFilesPrintTheirWarningsAndCountThem) {
  for (const PassCase& c : kPassCases) {
    SCOPED_TRACE(c.Name);
    SControl control;
    c.Change(control);
    const SChecked r = Check(control);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, c.Want);
    EXPECT_EQ(r.Warnings, c.Warnings);
    EXPECT_EQ(r.Info, "");
  }
}

// Unique marker codes and complete LD write codes to every locus a chromosome holds; loci
// scattered there from other chromosomes must be able to take them.
struct ScatterCase {
  const char* Name;
  Edit Change;
  std::string Want;  // errors printed; empty when the file passes
};

const ScatterCase kScatterCases[] = {
    {"unique marker codes, markers scattered",
     [](SControl& c) {
       c.Genome = "r_mpos_g;\n";
       c.Chr1 = SControl::Chr("", "unique");
     },
     "Error - Chromosome 1: 'nma = unique' cannot be combined with 'r_mpos_g' unless every "
     "marker has at least 200 alleles (the codes 'unique' gives)\n"},
    {"marker cld, markers of another allele number scattered in the first replicate",
     [](SControl& c) {
       c.Genome = "r1_mpos_g;\n";
       c.Chr2 = SControl::Chr("cld = m;\n", "all 3");
     },
     "Error - Chromosome 2: 'cld' for markers cannot be combined with 'r1_mpos_g' unless all "
     "markers have the same number of alleles\n"},
    {"QTL cld, QTL allele numbers drawn elsewhere",
     [](SControl& c) {
       c.Genome = "r_qpos_g;\n";
       c.Chr1 = SControl::Chr("cld = q;\n");
       c.Chr2 = SControl::Chr("", "all 2", "eql", "rnd 2 3", "rnd");
     },
     "Error - Chromosome 1: 'cld' for QTL cannot be combined with 'r_qpos_g' unless all QTL have "
     "the same number of alleles\n"},
    {"joint cld, QTL of another allele number scattered",
     [](SControl& c) {
       c.Genome = "r_qpos_g;\n";
       c.Chr1 = SControl::Chr("cld = mq;\n");
       c.Chr2 = SControl::Chr("", "all 2", "eql", "all 3");
     },
     "Error - Chromosome 1: 'cld' for markers and QTL cannot be combined with 'r_qpos_g' unless "
     "all markers and QTL have the same number of alleles\n"},
    {"joint cld, both kinds scattered",
     [](SControl& c) {
       c.Genome = "r_mpos_g;\nr_qpos_g;\n";
       c.Chr2 = SControl::Chr("cld = mq;\n");
       c.Chr1 = SControl::Chr("", "all 4");
     },
     "Error - Chromosome 2: 'cld' for markers and QTL cannot be combined with 'r_mpos_g' and "
     "'r_qpos_g' unless all markers and QTL have the same number of alleles\n"},
    {"marker cld, markers scattered, one allele number everywhere",
     [](SControl& c) {
       c.Genome = "r_mpos_g;\n";
       c.Chr1 = SControl::Chr("cld = m;\n");
     },
     ""},
    {"unique marker codes on every chromosome, markers scattered",
     [](SControl& c) {
       c.Genome = "r_mpos_g;\n";
       c.Chr1 = c.Chr2 = SControl::Chr("", "unique");
     },
     ""},
    {"marker cld while only QTL are scattered",
     [](SControl& c) {
       c.Genome = "r_qpos_g;\n";
       c.Chr1 = SControl::Chr("cld = m;\n", "all 3");
     },
     ""},
};

TEST(CheckParam, ChromosomeRulesMeetScatteredLoci) {
  for (const ScatterCase& c : kScatterCases) {
    SCOPED_TRACE(c.Name);
    SControl control;
    c.Change(control);
    const SChecked r = Check(control);
    EXPECT_EQ(r.Status, c.Want.empty() ? 0 : 1);
    EXPECT_EQ(r.Err, c.Want.empty() ? "" : c.Want + ChecksStop());
  }
}

TEST(CheckParam, UnequalMapsSwitchLDOffEverywhereWithOneWarning) {
  const std::string ld = "begin_popoutput;\nld;\nend_popoutput;\n";
  SControl control;
  control.Pops = SControl::Pop("p1", "") + SControl::Pop("p2", ld, SControl::Founders(5, 10));
  SChecked r = Check(control);
  EXPECT_EQ(r.OutLD, "01");
  EXPECT_EQ(r.Warnings, 0);

  // Both chromosomes differ: still one warning, and no population keeps its LD output.
  control.Chr1 = SControl::Chr("male_map_scale = 1.0;\nfemale_map_scale = 1.2;\n");
  control.Chr2 = SControl::Chr("male_map_scale = 0.9;\n");
  r = Check(control);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err,
            "Warning - Difference between male and female chromosome lengths is detected. LD "
            "calculation is skipped.\n");
  EXPECT_EQ(r.Warnings, 1);
  EXPECT_EQ(r.OutLD, "00");

  // Without LD output the maps may differ silently.
  control.Pops = SControl::DefaultPop();
  r = Check(control);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Warnings, 0);
}

TEST(CheckParam, FixedLittersShowTheirSexesWithHalvesGoingUp) {
  SControl control;
  control.Pops = SControl::Pop("p1", "pmp = 0.5 /fix_litter;\n", SControl::Founders(10, 20), 2,
                               "1 2 [0.3] 3 [0.2]") +
                 SControl::Pop("p2", "pmp = 0.3 /fix_litter;\n", SControl::Founders(5, 10), 2,
                               "5") +
                 SControl::Pop("p3", "pmp = 0.3 /fix;\n", SControl::Founders(5, 10));
  const SChecked r = Check(control);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Info,
            "Info - Proportion of male progeny has been fixed within litters\n"
            "Litter size  1:     1 male(s)     0 female(s)\n"
            "Litter size  2:     1 male(s)     1 female(s)\n"
            "Litter size  3:     2 male(s)     1 female(s)\n"
            "\n"
            "Info - Proportion of male progeny has been fixed within litters\n"
            "Litter size  5:     2 male(s)     3 female(s)\n"
            "\n");
  EXPECT_EQ(r.Warnings, 0);
}

TEST(CheckParam, EveryErrorIsPrintedBeforeOneStopInBothWidths) {
  SControl control;
  control.Hp = "hg_size = 100 [0] 100 [10];\nnmfhg = 100;\nnmlhg = 50;\n";
  control.Global += "skip_inbreeding;\n";
  control.Pops = SControl::Pop("p1", "sd = ebv;\n", SControl::Founders(30, 20), 1);
  control.Chr2 = SControl::Chr("cld = m;\n", "rnd 2 3", "rnd");
  const std::string want =
      "Warning - Inbreeding is ignored in simulating polygenic effect.\n"
      "To account for inbreeding, remove 'skip_inbreeding' command.\n"
      "Error - Chromosome 2: 'cld' for markers can be specified only if number of marker alleles "
      "('nma') is the same for all loci ('nma' must be set to 'all n') and marker allele "
      "frequencies should be the same for all loci ('maf' must be set to 'eql' or 'all ...')\n"
      "Error - Value for 'nmfhg' (Number of males) cannot be larger than size of the first "
      "historical generation - 1\n"
      "Warning - Pop \"p1\" G1: Sires do not have equal number of mates\n"
      "Error - Pop \"p1\" G1: Number of sires is larger than number of dams\n"
      "Error - Pop \"p1\": EBV estimation method is not specified\n" +
      ChecksStop();
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    const SChecked r = Check(control, wide);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, want);
  }
}

}  // namespace
}  // namespace checks_test
