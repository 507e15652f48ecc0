// Genotype files: the three layouts against the haplotypes in memory, the SNP-code header and
// codes, the male/female and generation filters, and the fixed advance of the main stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/genotype_layout.h"
#include "output/sim_fixture.h"

namespace orvak_test {
namespace {

const char kSnpHeader[] =
    "ID       Genotypes (0 = a1,a1; 2 = a2,a2; 3 = a1,a2; 4 = a2,a1; 5 = missing; The first "
    "allele is paternal and the second allele is maternal) ...\n";
const char kPairHeader[] = "ID       Genotypes (paternal allele, maternal allele) ...\n";

// Markers and QTL interleaved, with more than nine alleles at one marker.
const std::vector<std::vector<LocusSpec>> kMixedGenome = {
    {{'M', 2}, {'Q', 3}, {'M', 12}, {'M', 2}},
    {{'M', 4}, {'M', 2}, {'Q', 2}},
};

// Every locus bi-allelic, as SNP codes need.
const std::vector<std::vector<LocusSpec>> kSnpGenome = {
    {{'M', 2}, {'Q', 2}, {'M', 2}},
    {{'M', 2}, {'M', 2}, {'Q', 2}},
};

template <class T>
class GenotypeFile : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(GenotypeFile, Widths);

// The haplotype indexes of the file's loci, in file order.
template <class T>
std::vector<int> FileLoci(const SimClass<T>& s, int isQTL, bool merged) {
  std::vector<int> h;
  if (merged) {
    for (int k = 0; k < s.NoLoci; ++k) h.push_back(k);
  } else if (isQTL) {
    h.assign(s.QTLIdx, s.QTLIdx + s.NoQTL);
  } else {
    h.assign(s.MrkIdx, s.MrkIdx + s.NoMrk);
  }
  return h;
}

// The allele-pair lines the records first..last should give, read straight from memory.
template <class T>
std::string PairLines(SimFixture<T>& f, int first, int last, int isQTL) {
  std::string out;
  char buf[32];
  for (int i = first; i <= last; ++i) {
    const SRec<T>& a = f.anim[i];
    std::snprintf(buf, sizeof buf, "%-7d ", a.ID);
    out += buf;
    for (int h : FileLoci(*f.sim, isQTL, false)) {
      std::snprintf(buf, sizeof buf, " %d %d", static_cast<int>(a.PatHap[0][h]),
                    static_cast<int>(a.MatHap[0][h]));
      out += buf;
    }
    out += "\n";
  }
  return out;
}

TYPED_TEST(GenotypeFile, AllelePairsMatchTheHaplotypes) {
  for (int isQTL : {0, 1}) {
    SCOPED_TRACE(isQTL ? "QTL file" : "marker file");
    SimFixture<TypeParam> f(kMixedGenome);
    f.Populate(3, 4);
    TempFile file;
    f.sim->FpMrk = f.sim->FpQTL = file.get();
    MyRnd.init_genrand(11);
    f.sim->SaveGenotype(0, 6, 0, static_cast<char>(isQTL));
    EXPECT_EQ(file.Content(), kPairHeader + PairLines(f, 0, 6, isQTL));
  }
}

TYPED_TEST(GenotypeFile, AllelePairsWriteLabelsWithAlleleLabel) {
  SimFixture<TypeParam> f(kMixedGenome);
  f.Populate(2, 2);
  // Relabel every allele c of the 12-allele marker (haplotype index 2) as 100 + c.
  SLocus<TypeParam>* l = f.sim->Chrom[0].Loci[2];
  for (int c = 1; c <= 12; ++c) l->Labels[c] = static_cast<unsigned short>(100 + c);
  f.sim->AlleleLabel = true;
  TempFile file;
  f.sim->FpMrk = file.get();
  MyRnd.init_genrand(11);
  f.sim->SaveGenotype(0, 3, 0, 0);
  std::string want = kPairHeader;
  char buf[64];
  for (int i = 0; i < 4; ++i) {
    const SRec<TypeParam>& a = f.anim[i];
    std::snprintf(buf, sizeof buf, "%-7d ", a.ID);
    want += buf;
    for (int h : FileLoci(*f.sim, 0, false)) {
      int p = a.PatHap[0][h], m = a.MatHap[0][h];
      if (h == 2) p += 100, m += 100;
      std::snprintf(buf, sizeof buf, " %d %d", p, m);
      want += buf;
    }
    want += "\n";
  }
  EXPECT_EQ(file.Content(), want);
}

TYPED_TEST(GenotypeFile, BinaryRecordsMatchTheHaplotypes) {
  for (int isQTL : {0, 1}) {
    SCOPED_TRACE(isQTL ? "QTL file" : "marker file");
    SimFixture<TypeParam> f(kMixedGenome);
    f.Populate(1, 2);
    f.pop->GenoFormat = GenoBinary;
    TempFile file;
    f.sim->FpMrk = f.sim->FpQTL = file.get();
    MyRnd.init_genrand(11);
    f.sim->SaveGenotype(0, 2, 0, static_cast<char>(isQTL));
    const std::string bytes = file.Content();
    const std::vector<int> loci = FileLoci(*f.sim, isQTL, false);
    ASSERT_EQ(bytes.size(), 3 * (4 + 4 * loci.size()));  // no header, no separators
    auto u8 = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      const uint32_t id = u8(at) | u8(at + 1) << 8 | u8(at + 2) << 16 | u8(at + 3) << 24;
      EXPECT_EQ(static_cast<int32_t>(id), f.anim[i].ID);
      at += 4;
      for (int h : loci) {
        EXPECT_EQ(u8(at) | u8(at + 1) << 8, f.anim[i].PatHap[0][h]);
        EXPECT_EQ(u8(at + 2) | u8(at + 3) << 8, f.anim[i].MatHap[0][h]);
        at += 4;
      }
    }
  }
}

TEST(GenotypeLayout, BinaryOfThreeAnimalsAndTenLociHas132Bytes) {
  CWriteBuffer buf;
  TempFile file;
  buf.Out = file.get();
  std::vector<unsigned short> pat(10, 513), mat(10, 2);  // 513 shows the byte order
  std::vector<char> line;
  for (int id : {1, 70000, -3}) WriteBinaryRecord(buf, line, id, pat.data(), mat.data(), 10);
  buf.Dump();
  const std::string bytes = file.Content();
  ASSERT_EQ(bytes.size(), 132u);
  EXPECT_EQ(bytes.substr(44, 8), std::string("\x70\x11\x01\x00\x01\x02\x02\x00", 8));
}

// Allele-pair lines read as formatted output would write them: values at every digit-count
// boundary, identifiers of any width, and lines longer than a buffer block (which arrive whole,
// after the text before them). One scratch line serves lines of every length in turn.
TEST(GenotypeLayout, AllelePairLinesAsFormattedOutput) {
  struct Case {
    int Id;
    std::vector<unsigned short> Values;  // paternal and maternal alternate
    int Repeat;                          // the values written this many times over
  };
  const Case cases[] = {
      {1, {0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 65535}, 1},
      {1234567, {1, 2}, 3},
      {12345678, {2, 1}, 1},
      {-5, {65535, 0}, 1},
      {INT32_MIN, {}, 1},
      {42, {65535, 65535}, 300000},  // 3.6 MB, more than a block
      {7, {3, 12}, 2},
  };
  CWriteBuffer buf;
  TempFile file;
  buf.Out = file.get();
  buf.Write("head\n");
  std::string want = "head\n";
  std::vector<char> line;
  for (const Case& c : cases) {
    std::vector<unsigned short> pat, mat;
    for (int r = 0; r < c.Repeat; ++r)
      for (size_t k = 0; k + 1 < c.Values.size(); k += 2) {
        pat.push_back(c.Values[k]);
        mat.push_back(c.Values[k + 1]);
      }
    WriteAllelePairLine(buf, line, c.Id, pat.data(), mat.data(), static_cast<int>(pat.size()));
    char text[32];
    std::snprintf(text, sizeof text, "%-7d ", c.Id);
    want += text;
    for (size_t k = 0; k < pat.size(); ++k) {
      std::snprintf(text, sizeof text, " %u %u", pat[k], mat[k]);
      want += text;
    }
    want += "\n";
  }
  buf.Dump();
  const std::string got = file.Content();
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

TYPED_TEST(GenotypeFile, SnpCodesAreExact) {
  SimFixture<TypeParam> f(kSnpGenome);
  f.Populate(2, 2);
  // Per animal the genotypes of loci 0..5 (haplotype order): pairs chosen to hit every code.
  const int geno[4][6][2] = {
      {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 1}, {2, 2}},
      {{1, 2}, {2, 2}, {1, 1}, {2, 1}, {2, 1}, {1, 2}},
      {{2, 2}, {2, 1}, {1, 2}, {1, 1}, {2, 2}, {1, 1}},
      {{2, 1}, {1, 1}, {2, 2}, {1, 2}, {1, 2}, {2, 1}},
  };
  for (int i = 0; i < 4; ++i)
    for (int h = 0; h < 6; ++h) {
      f.anim[i].PatHap[0][h] = static_cast<TypeParam>(geno[i][h][0]);
      f.anim[i].MatHap[0][h] = static_cast<TypeParam>(geno[i][h][1]);
    }

  struct Case {
    unsigned char format;
    int isQTL;
    std::string want;
  };
  const Case cases[] = {
      // merged file: all loci in map order, QTL included
      {GenoSeq, 0,
       std::string(kSnpHeader) +
           "1       034202\n2       320443\n3       243020\n4       402334\n"},
      // marker file with snp_code: markers only (haplotype indexes 0, 2, 3, 4)
      {GenoSnpCode, 0,
       std::string(kSnpHeader) + "1       0420\n2       3044\n3       2302\n4       4233\n"},
      // the QTL file stays in allele pairs even with snp_code
      {GenoSnpCode, 1,
       std::string(kPairHeader) + "1        1 2 2 2\n2        2 2 1 2\n3        2 1 1 1\n"
                                  "4        1 1 2 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " isQTL " << c.isQTL);
    f.pop->GenoFormat = c.format;
    TempFile file;
    f.sim->FpMrk = f.sim->FpQTL = f.sim->FpMrkQTL = file.get();
    MyRnd.init_genrand(3);
    f.sim->SaveGenotype(0, 3, 0, static_cast<char>(c.isQTL));
    EXPECT_EQ(file.Content(), c.want);
  }
}

TEST(GenotypeLayout, SnpCodeTableAndValuesOutsideIt) {
  struct Case {
    unsigned short pat, mat;
    char code;
  };
  const Case cases[] = {{1, 1, '0'}, {1, 2, '3'}, {2, 1, '4'}, {2, 2, '2'}, {0, 0, '5'},
                        {5, 5, '5'}, {1, 5, '5'}, {3, 1, '5'}, {6, 1, '5'}, {1, 65535, '5'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pat << "," << c.mat);
    EXPECT_EQ(SnpCode(c.pat, c.mat), c.code);
  }
}

TYPED_TEST(GenotypeFile, SexAndGenerationFilters) {
  SimFixture<TypeParam> f(kMixedGenome);
  f.Populate(2, 3);  // records 0, 1 male; 2, 3, 4 female
  struct Case {
    bool males, females;
    int first;
    unsigned char listed;
    std::vector<int> written;
    bool header;
  };
  const Case cases[] = {
      {true, true, 0, 1, {0, 1, 2, 3, 4}, true},
      {true, false, 0, 1, {0, 1}, true},
      {false, true, 0, 1, {2, 3, 4}, true},
      {true, true, 0, 0, {}, true},   // generation 0 not listed: the header alone
      {true, true, 1, 0, {}, false},  // a later generation not listed: nothing
      {true, true, 1, 1, {1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "males " << c.males << " females " << c.females
                                    << " first " << c.first << " listed " << int(c.listed));
    f.pop->OutGenoMale = c.males;
    f.pop->OutGenoFemale = c.females;
    f.genoGen[0] = c.listed;
    TempFile file;
    f.sim->FpMrk = file.get();
    MyRnd.init_genrand(5);
    f.sim->SaveGenotype(c.first, 4, 0, 0);
    std::string want = c.header ? kPairHeader : "";
    for (int i : c.written) want += PairLines(f, i, i, 0);
    EXPECT_EQ(file.Content(), want);
  }
}

// Each call takes one seed and skips 10000 draws of the main stream, whether its generation is
// written or not; with all rates 0 it takes nothing else.
TYPED_TEST(GenotypeFile, EachCallAdvancesTheMainStreamByOneSeedAnd10000Draws) {
  SimFixture<TypeParam> f(kMixedGenome);
  f.Populate(3, 3);
  TempFile file;
  f.sim->FpMrk = f.sim->FpQTL = file.get();
  for (int listed : {0, 1}) {
    for (int calls : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "listed " << listed << ", " << calls << " call(s)");
      f.genoGen[0] = static_cast<unsigned char>(listed);
      MyRnd.init_genrand(99);
      for (int k = 0; k < calls; ++k) f.sim->SaveGenotype(0, 5, 0, static_cast<char>(k));
      CMyRnd twin;
      twin.init_genrand(99);
      for (int k = 0; k < calls * 10001; ++k) twin.RandUInt32();
      for (int k = 0; k < 5; ++k) ASSERT_EQ(MyRnd.RandUInt32(), twin.RandUInt32());
    }
  }
}

// The private generator is seeded from the main stream, so a call's output depends on the state
// of the main stream, and the two widths give the same bytes.
TEST(GenotypeFileWidths, EightAndSixteenBitWriteTheSameFiles) {
  auto write = [](auto& f) {
    f.Populate(4, 6);
    f.sim->MissRateMrk = 0.2;
    f.sim->MissShapeMrk = 2.0;
    f.sim->ErrRateMrk = 0.1;
    f.sim->ErrShapeMrk = -1;
    f.sim->MissShapeQTL = f.sim->ErrShapeQTL = -1;
    TempFile file;
    f.sim->FpMrk = file.get();
    MyRnd.init_genrand(1234);
    f.sim->SaveGenotype(0, 9, 0, 0);
    return file.Content();
  };
  SimFixture<unsigned char> f8(kMixedGenome);
  SimFixture<unsigned short> f16(kMixedGenome);
  EXPECT_EQ(write(f8), write(f16));
}

}  // namespace
}  // namespace orvak_test
