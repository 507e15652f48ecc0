// Whole runs at the edges of heritability: with h2 = 0 or 1, under every way of estimating
// breeding values, with and without male records, every run completes without a warning and
// no file it writes holds a NaN or an infinity; nor with external breeding values at their
// largest accepted size.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace {

std::string Control(const std::string& h2, const std::string& ebv, bool maleRec) {
  // With h2 = 1 and qtlh2 = 0.1 rounding once left a residual variance of -2.8e-17.
  const std::string qtlh2 = h2 == "0" ? "0" : "0.1";
  return "seed = \"seed.txt\";\nnrep = 2;\nnthread = 1;\nh2 = " + h2 + ";\nqtlh2 = " + qtlh2 +
         ";\nphvar = 1;\n" + (maleRec ? "" : "no_male_rec;\n") + R"(
begin_hp;
  hg_size = 30 [0] 30 [3];
end_hp;

begin_pop = "p";
  ng = 2;
  begin_founder;
    male [n = 3, pop = "hp"];
    female [n = 6, pop = "hp"];
  end_founder;
  ls = 4;
  pmp = 0.5 /fix;
  )" + ebv + R"(
  begin_popoutput;
    data;
    stat;
    genotype;
    allele_freq;
    ld;
  end_popoutput;
end_pop;

begin_genome;
  begin_chr = 1;
    chrlen = 10;
    nmloci = 8;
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
  hp_stat;
  allele_effect;
  linkage_map;
end_output;
)";
}

// The first word "nan", "inf" or "infinity" in any case (as the C library prints a number that
// is none), with its sign if any; empty when there is none.
std::string NotANumber(const std::string& text) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < text.size();) {
    if (!letter(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    std::string word;
    while (j < text.size() && letter(text[j]))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[j++])));
    if (word == "nan" || word == "inf" || word == "infinity")
      return (i > 0 && (text[i - 1] == '-' || text[i - 1] == '+') ? text.substr(i - 1, 1) : "") +
             text.substr(i, j - i);
    i = j;
  }
  return "";
}

// A user program that answers a value derived from each identifier.
const char kScript[] =
    "awk 'NR == 1 { print \"id ebv\" } NR > 1 { print $1, ($1 % 7) / 10 }' data.tmp > my_bv.txt\n";

}  // namespace

TEST(HeritabilityEdges, NoOutputFileHoldsNaNOrInfinity) {
  const char* const methods[] = {
      "sd = ebv;\n  ebv_est = approx;",
      "sd = ebv;\n  ebv_est = approx / mnp_male 5 / mnp_female 2;",
      "sd = ebv;\n  ebv_est = blup;",
      "sd = ebv;\n  ebv_est = blup / pa;",
      "sd = ebv;\n  ebv_est = accur 0.6;",
      "sd = ebv;\n  ebv_est = accur_male 0.8 accur_female 0.4 / true_av;",
      "sd = ebv;\n  ebv_est = external_bv \"sh ./bv.sh\";",
      "",
  };
  const std::string seed =
      orvak_test::ReadFile(std::string(ORVAK_SOURCE_DIR) + "/tests/golden/seed.txt");
  for (const std::string h2 : {"0", "1"})
    for (const char* method : methods)
      for (bool maleRec : {true, false}) {
        SCOPED_TRACE(testing::Message() << "h2 = " << h2 << ", " << method
                                        << (maleRec ? "" : ", no_male_rec"));
        orvak_test::TempDir dir;
        dir.Write("bv.sh", kScript);
        dir.Write("seed.txt", seed);
        dir.Write("edge.prm", Control(h2, method, maleRec));
        orvak_test::RunOptions opt;
        opt.WorkDir = dir.Path();
        const orvak_test::RunResult r = orvak_test::RunOrvak({"-o", "edge.prm"}, opt);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(r.Out.find("Completed normally.\n"), std::string::npos) << r.Out << r.Err;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
          EXPECT_EQ(NotANumber(orvak_test::ReadFile(entry.path().string())), "")
              << entry.path().filename();
          ++files;
        }
        EXPECT_GE(files, 16);
        if (orvak_test::FileExists(dir / "data.tmp")) {
          EXPECT_EQ(NotANumber(orvak_test::ReadFile(dir / "data.tmp")), "") << "data.tmp";
        }
      }
}

// External breeding values of the largest accepted size, all alike or of both signs: their
// sums of squares over animals and replicates stay finite in every statistic.
TEST(HeritabilityEdges, ExternalValuesAtTheirLimitKeepEveryFileFinite) {
  const char* const scripts[] = {
      "awk 'NR == 1 { print \"id ebv\" } NR > 1 { print $1, 1e100 }' data.tmp > my_bv.txt\n",
      "awk 'NR == 1 { print \"id ebv\" } NR > 1 { print $1, ($1 % 2 ? \"1e100\" : \"-1e100\") }' "
      "data.tmp > my_bv.txt\n",
  };
  const std::string seed =
      orvak_test::ReadFile(std::string(ORVAK_SOURCE_DIR) + "/tests/golden/seed.txt");
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    orvak_test::TempDir dir;
    dir.Write("bv.sh", script);
    dir.Write("seed.txt", seed);
    dir.Write("edge.prm",
              Control("0.5", "sd = ebv;\n  ebv_est = external_bv \"sh ./bv.sh\";", true));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunOrvak({"-o", "edge.prm"}, opt);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("my_bv 9 rec"), std::string::npos) << r.Out;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
      EXPECT_EQ(NotANumber(orvak_test::ReadFile(entry.path().string())), "")
          << entry.path().filename();
  }
}
