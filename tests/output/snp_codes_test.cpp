// SNP codes many loci at a time (vector and scalar) against the code of each pair alone, and
// SNP-code files written straight from the haplotypes against the allele-pair file of the same
// seed: interleaved QTL, allele labels, missing genotypes and errors.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "output/genotype_layout.h"
#include "output/sim_fixture.h"
#include "output/snp_codes.h"

namespace orvak_test {
namespace {

template <class T>
class SnpCodes : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(SnpCodes, Widths);

// Every pair of the values below, in random order, over lengths around the 16-locus step and
// from an unaligned start.
TYPED_TEST(SnpCodes, ManyLociMatchTheCodeOfEachPair) {
  using T = TypeParam;
  std::vector<unsigned> values = {0, 1, 2, 3, 4, 5, 6, 127, 128, 255};
  if (sizeof(T) > 1) values.insert(values.end(), {256, 259, 513, 32767, 32768, 65535});
  std::vector<T> pat, mat;
  for (unsigned p : values)
    for (unsigned m : values) pat.push_back(static_cast<T>(p)), mat.push_back(static_cast<T>(m));
  std::mt19937 rng(3);
  for (int k = 0; k < 2000; ++k) {
    const unsigned p = values[rng() % values.size()], m = values[rng() % values.size()];
    pat.push_back(static_cast<T>(p));
    mat.push_back(static_cast<T>(m));
  }
  const int total = static_cast<int>(pat.size());
  struct Case {
    int Start, Len;
  };
  const Case cases[] = {{0, 0},  {0, 1},  {0, 15}, {0, 16}, {0, 17},   {1, 31},
                        {3, 33}, {5, 47}, {0, 256}, {7, 1001}, {0, total}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.Start << " length " << c.Len);
    std::string want;
    for (int k = c.Start; k < c.Start + c.Len; ++k) want += SnpCode(pat[k], mat[k]);
    // One byte past the end shows a write beyond the last locus.
    std::string fast(c.Len + 1, '#'), scalar(c.Len + 1, '#');
    PutSnpCodes(pat.data() + c.Start, mat.data() + c.Start, c.Len, &fast[0]);
    PutSnpCodesScalar(pat.data() + c.Start, mat.data() + c.Start, c.Len, &scalar[0]);
    EXPECT_EQ(fast, want + '#');
    EXPECT_EQ(scalar, want + '#');
  }
}

// Two-allele loci with QTL between runs of markers of lengths around the 16-locus step.
std::vector<std::vector<LocusSpec>> RunsGenome() {
  std::vector<std::vector<LocusSpec>> g(2);
  for (int n : {17, 1, 16, 0, 33}) {
    g[0].insert(g[0].end(), n, LocusSpec{'M', 2});
    g[0].push_back({'Q', 2});
  }
  g[1].assign(21, LocusSpec{'M', 2});
  g[1].push_back({'Q', 2});
  return g;
}

// The SNP-code lines the allele-pair file `pairs` stands for, under its header `header`.
std::string CodesOfPairs(const std::string& pairs, const std::string& header) {
  std::istringstream in(pairs);
  std::string line, out = header;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id;
    fields >> id;
    out += line.substr(0, 8);
    unsigned p, m;
    while (fields >> p >> m)
      out += SnpCode(static_cast<unsigned short>(p), static_cast<unsigned short>(m));
    out += '\n';
  }
  return out;
}

TYPED_TEST(SnpCodes, FileFromTheHaplotypesMatchesTheAllelePairFile) {
  struct Case {
    unsigned char Format;  // SNP-code layout: marker file or merged file
    bool Labels, Spoilt;
  };
  const Case cases[] = {{GenoSnpCode, false, false}, {GenoSnpCode, false, true},
                        {GenoSnpCode, true, false},  {GenoSnpCode, true, true},
                        {GenoSeq, false, false},     {GenoSeq, false, true},
                        {GenoSeq, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.Format) << " labels " << c.Labels
                                    << " spoilt " << c.Spoilt);
    SimFixture<TypeParam> f(RunsGenome());
    f.Populate(5, 6);
    SimClass<TypeParam>& s = *f.sim;
    if (c.Labels) {
      s.AlleleLabel = true;
      // Swapped labels at every third locus, so codes must come from labels, not codes.
      for (int h = 0; h < s.NoLoci; h += 3) {
        s.Chrom[0].Loci[h]->Labels[1] = 2;
        s.Chrom[0].Loci[h]->Labels[2] = 1;
      }
    }
    if (c.Spoilt) {
      s.MissRateMrk = s.MissRateQTL = 0.1;
      s.ErrRateMrk = s.ErrRateQTL = 0.15;
      s.MissShapeMrk = s.MissShapeQTL = s.ErrShapeMrk = s.ErrShapeQTL = -1;
    }
    auto write = [&](unsigned char format) {
      f.pop->GenoFormat = format;
      TempFile file;
      s.FpMrk = s.FpMrkQTL = file.get();
      MyRnd.init_genrand(21);
      s.SaveGenotype(0, 10, 0, 0);
      return file.Content();
    };
    // Without GenoSeq the pair file holds the markers only, as the SNP-code marker file does.
    const std::string pairs = write(c.Format == GenoSeq ? GenoSeq | GenoBinary : 0);
    const std::string codes = write(c.Format);
    if (c.Format == GenoSeq) {
      // The merged file is always in SNP codes; compare with its binary twin instead.
      std::string want = codes.substr(0, codes.find('\n') + 1);
      const int n = s.NoLoci;
      auto u16 = [&](std::size_t k) {
        return static_cast<unsigned short>(static_cast<unsigned char>(pairs[k]) |
                                           static_cast<unsigned char>(pairs[k + 1]) << 8);
      };
      for (std::size_t at = 0; at < pairs.size(); at += 4 + 4 * n) {
        char id[16];
        std::snprintf(id, sizeof id, "%-7d ",
                      static_cast<int>(u16(at) | static_cast<unsigned>(u16(at + 2)) << 16));
        want += id;
        for (int k = 0; k < n; ++k) want += SnpCode(u16(at + 4 + 4 * k), u16(at + 6 + 4 * k));
        want += '\n';
      }
      EXPECT_EQ(codes, want);
    } else {
      EXPECT_EQ(codes, CodesOfPairs(pairs, codes.substr(0, codes.find('\n') + 1)));
    }
    if (c.Spoilt) {
      EXPECT_NE(codes.find('5', codes.find('\n')), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvak_test
