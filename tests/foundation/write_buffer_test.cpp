// The block write buffer: the block rule at the threshold, fixed and growing modes, pieces that
// do not fit the room left, and a buffer whose file is not set yet.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "foundation/write_buffer.h"

namespace {

class WriteBufferTest : public testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override { std::fclose(file_); }
  // Everything written to the file so far.
  std::string FileText() {
    std::fflush(file_);
    long at = std::ftell(file_);
    std::string text(static_cast<std::size_t>(at), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(&text[0], 1, text.size(), file_);
    text.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return text;
  }
  FILE* file_ = nullptr;
};

const int kThreshold = CWriteBuffer::kThreshold;

TEST_F(WriteBufferTest, ThresholdItselfStaysAndPassingItDumpsInFixedMode) {
  CWriteBuffer buf;
  buf.Out = file_;
  std::string a(kThreshold - 1, 'a');
  buf.Write("%s", a.c_str());
  buf.Write("b");  // exactly at the threshold: still held
  EXPECT_EQ(buf.Pending(), static_cast<std::size_t>(kThreshold));
  EXPECT_EQ(FileText(), "");
  buf.Write("%s", "cd");  // passes it: the whole buffer goes out at once
  EXPECT_EQ(buf.Pending(), 0u);
  EXPECT_EQ(FileText(), a + "bcd");
  EXPECT_EQ(buf.NoBlocks(), 1);
  buf.Write("%d-%s", 42, "x");
  buf.Dump();
  EXPECT_EQ(FileText(), a + "bcd42-x");
}

TEST_F(WriteBufferTest, GrowingModeKeepsBlocksInOrderUntilDump) {
  CWriteBuffer buf;
  buf.Grow = true;
  buf.Out = file_;
  std::string want;
  const std::string line = "crossover line 0123456789 abcdefghij\n";
  for (int i = 0; want.size() < 3670016; ++i) {  // 3.5 MB
    std::string piece = std::to_string(i) + " " + line;
    buf.Write("%d %s", i, line.c_str());
    want += piece;
  }
  EXPECT_EQ(FileText(), "");
  EXPECT_EQ(buf.NoBlocks(), 2);
  EXPECT_EQ(buf.Pending(), want.size());
  EXPECT_TRUE(buf.Dump());
  EXPECT_EQ(FileText(), want);
  EXPECT_EQ(buf.NoBlocks(), 1);
  EXPECT_EQ(buf.Pending(), 0u);
}

TEST_F(WriteBufferTest, DumpOfAnEmptyBufferWritesNothing) {
  CWriteBuffer buf;
  buf.Out = file_;
  EXPECT_TRUE(buf.Dump());
  EXPECT_EQ(FileText(), "");
}

TEST_F(WriteBufferTest, PiecesLongerThanTheRoomLeftNeverOverrun) {
  // Near the end of a block, a piece longer than the room left closes the block first; a piece
  // longer than a whole block gets a block of its own. The text stays whole and in order.
  for (bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "growing" : "fixed");
    std::FILE* fp = std::tmpfile();
    CWriteBuffer buf;
    buf.Grow = grow;
    buf.Out = fp;
    std::string head(kThreshold - 5, 'h');
    std::string mid(20000, 'm');
    std::string huge(CWriteBuffer::kBlockSize + 12345, 'z');
    buf.Write("%s", head.c_str());
    buf.Write("<%s>", mid.c_str());
    buf.Write("[%s]", huge.c_str());
    buf.Append("tail", 4);
    buf.Dump();
    std::fflush(fp);
    std::string want = head + "<" + mid + ">[" + huge + "]tail";
    std::string got(want.size() + 10, '\0');
    std::rewind(fp);
    got.resize(std::fread(&got[0], 1, got.size(), fp));
    EXPECT_TRUE(got == want) << "got " << got.size() << " characters, want " << want.size();
    std::fclose(fp);
  }
}

TEST_F(WriteBufferTest, WithoutAFileTheBufferKeepsEverything) {
  // A buffer whose file is set only later (the workers' crossover buffers) never dumps into
  // nowhere: it keeps growing and writes everything once the file is set.
  CWriteBuffer buf;
  std::string big(kThreshold, 'q');
  buf.Write("%s", big.c_str());
  buf.Write("%s", big.c_str());
  buf.Write("end");
  EXPECT_FALSE(buf.Dump());
  EXPECT_EQ(buf.Pending(), 2 * big.size() + 3);
  buf.Out = file_;
  EXPECT_TRUE(buf.Dump());
  EXPECT_EQ(FileText(), big + big + "end");
}

TEST_F(WriteBufferTest, AppendedNumbersAreTheirDecimalDigits) {
  const struct {
    unsigned long v;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {65535, "65535"},
               {4294967295UL, "4294967295"}, {18446744073709551615UL, "18446744073709551615"}};
  CWriteBuffer buf;
  buf.Out = file_;
  std::string want;
  for (const auto& c : cases) {
    buf.AppendUInt(c.v);
    buf.Append(" ", 1);
    want += std::string(c.text) + " ";
  }
  buf.Dump();
  EXPECT_EQ(FileText(), want);
}

}  // namespace
