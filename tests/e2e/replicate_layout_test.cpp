// Each replicate's genome layout: with segregating-locus selection and loci scattered over the
// genome, every replicate's linkage maps stay sorted within each chromosome and inside its
// length, and loci at fixed positions stay where the control file put them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

const double kChrLen[] = {50, 80};

std::string Control(const std::string& scatter,
                    const std::map<std::string, std::string>& chr1,
                    const std::map<std::string, std::string>& chr2) {
  e2e::SmallControl c;
  c.Reps = 3;
  c.HgSize = "100 [0] 100 [15]";
  c.Genome = "  select_seg_loci /nmrk 20;\n  qmutr = 0.01 /recurrent;\n"
             "  mmutr = 0.01 /recurrent;\n" + scatter;
  auto withLength = [](std::map<std::string, std::string> over, double len) {
    over["chrlen"] = "chrlen = " + std::to_string(static_cast<int>(len)) + ";";
    return over;
  };
  c.Chroms = {e2e::ChrBlock(withLength(chr1, kChrLen[0])),
              e2e::ChrBlock(withLength(chr2, kChrLen[1]))};
  c.Output = "  linkage_map;\n";
  return c.Text();
}

struct MapRow {
  std::string id;
  int chr;
  double pos;
};

std::vector<MapRow> ReadMap(const std::string& text) {
  std::vector<MapRow> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    MapRow r;
    std::istringstream fields(line);
    if (fields >> r.id >> r.chr >> r.pos) rows.push_back(r);
  }
  return rows;
}

struct LayoutCase {
  const char* name;
  std::string scatter;
  std::map<std::string, std::string> chr1, chr2;
  const char* fixedFile;  // map of the kind at fixed positions, or nullptr
  int fixedChr;
  std::vector<double> fixedPos;
};

const LayoutCase kLayoutCases[] = {
    {"markers scattered in every replicate, QTL fixed on chromosome 2", "  r_mpos_g;\n",
     {{"nmloci", "nmloci = 30;"}, {"nqloci", "nqloci = 0;"}},
     {{"nmloci", "nmloci = 30;"}, {"nqloci", "nqloci = 2;"}, {"qpos", "qpos = pd 10.5 60.25;"}},
     "lm_qtl", 2, {10.5, 60.25}},
    {"QTL scattered in every replicate, markers fixed on chromosome 1", "  r_qpos_g;\n",
     {{"nmloci", "nmloci = 40;"}, {"mpos", "mpos = even;"}, {"nqloci", "nqloci = 2;"}},
     {{"nmloci", "nmloci = 0;"}, {"nqloci", "nqloci = 2;"}}, "lm_mrk", 1, {}},
    {"both kinds scattered in the first replicate only", "  r1_mpos_g;\n  r1_qpos_g;\n",
     {{"nmloci", "nmloci = 30;"}, {"mpos", "mpos = rnd1;"}, {"nqloci", "nqloci = 2;"},
      {"qpos", "qpos = rnd1;"}},
     {{"nmloci", "nmloci = 30;"}, {"mpos", "mpos = rnd1;"}, {"nqloci", "nqloci = 2;"},
      {"qpos", "qpos = rnd1;"}},
     nullptr, 0, {}},
};

TEST(ReplicateLayout, MapsStaySortedAndFixedLociStayPut) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const e2e::Run run = e2e::RunControl(dir, "run.prm", Control(c.scatter, c.chr1, c.chr2),
                                         e2e::SeedFileText(7071), "out");
    ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
    for (int rep = 1; rep <= 3; ++rep) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%03d.txt", rep);
      for (const char* kind : {"lm_mrk", "lm_qtl"}) {
        const std::string name = std::string(kind) + suffix;
        SCOPED_TRACE(name);
        ASSERT_EQ(run.Files.count(name), 1u);
        const std::vector<MapRow> rows = ReadMap(run.Files.at(name));
        ASSERT_FALSE(rows.empty());
        for (std::size_t k = 0; k < rows.size(); ++k) {
          const MapRow& r = rows[k];
          ASSERT_GE(r.chr, 1);
          ASSERT_LE(r.chr, 2);
          EXPECT_GT(r.pos, 0) << r.id;
          EXPECT_LE(r.pos, kChrLen[r.chr - 1]) << r.id;
          if (k > 0) {
            EXPECT_GE(r.chr, rows[k - 1].chr) << r.id;
            if (r.chr == rows[k - 1].chr) {
              EXPECT_GT(r.pos, rows[k - 1].pos) << r.id;
            }
          }
        }
        if (!c.fixedFile || name.compare(0, std::string(c.fixedFile).size() + 1,
                                          std::string(c.fixedFile) + "_") != 0)
          continue;
        // 40 markers "even" on chromosome 1 sit at multiples of 50/39; listed QTL at their values.
        for (const MapRow& r : rows) {
          EXPECT_EQ(r.chr, c.fixedChr) << r.id;
          if (c.fixedPos.empty()) {
            const double step = kChrLen[0] / 39;
            const double k = r.pos / step;
            EXPECT_NEAR(k, static_cast<long>(k + 0.5), 1e-3) << r.id << " at " << r.pos;
          } else {
            bool listed = false;
            for (double p : c.fixedPos) listed |= std::abs(r.pos - p) < 1e-9;
            EXPECT_TRUE(listed) << r.id << " at " << r.pos;
          }
        }
      }
    }
  }
}

}  // namespace
