// Listed QTL variance shares under segregating-locus selection: the QTL kept on a chromosome
// share its part of the QTL variance among themselves, so the base generation shows the QTL
// variance asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

std::string Chromosome(int nQTL, const std::string& shares) {
  return e2e::ChrBlock({{"nqloci", "nqloci = " + std::to_string(nQTL) + ";"},
                        {"qae", "qae = pd " + shares + ";"}});
}

std::string Control(const std::string& select, const std::string& chromosomes) {
  e2e::SmallControl c;
  c.Variances = "h2 = 0.5;\nqtlh2 = 0.3;\nphvar = 100;\n";
  c.HgSize = "4000 [0]";
  c.Genome = select + "\n";
  c.Chroms = {chromosomes};
  return c.Text();
}

// The variance in the console line "QTL mean (var) : m (v)" of the base generation.
double QTLVariance(const std::string& out) {
  const std::size_t at = out.find("QTL mean (var)");
  if (at == std::string::npos) return -1;
  const std::size_t open = out.find('(', out.find(':', at));
  return std::atof(out.c_str() + open + 1);
}

struct ShareCase {
  const char* name;
  std::string select, chromosomes;
};

// Generation 0 only: its QTL are in linkage equilibrium, so their variances add up.
const ShareCase kShareCases[] = {
    {"all QTL kept", "  select_seg_loci;", Chromosome(4, "0.1 0.2 0.3 0.4")},
    {"two of six QTL kept on one chromosome", "  select_seg_loci /nqtl 2;",
     Chromosome(6, "0.05 0.1 0.15 0.2 0.2 0.3")},
    {"three of eight QTL kept on two chromosomes", "  select_seg_loci /nqtl 3;",
     Chromosome(4, "0.1 0.2 0.3 0.4") + Chromosome(4, "0.25 0.25 0.25 0.25")},
};

TEST(QTLShares, KeptQTLCarryTheWholeVarianceAskedFor) {
  for (const ShareCase& c : kShareCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const e2e::Run run = e2e::RunControl(dir, "run.prm", Control(c.select, c.chromosomes),
                                         e2e::SeedFileText(5150), "out");
    ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
    // qtlh2 x phvar = 30; sampling among 4000 animals moves it by a few per cent at most.
    EXPECT_NEAR(QTLVariance(run.Result.Out), 30.0, 2.0) << run.Result.Out;
  }
}

}  // namespace
