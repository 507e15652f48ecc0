#pragma once
// Formatted text collected in large blocks and written to its file in order. In fixed mode a
// block that passes the threshold is written out at once; in growing mode (Grow) the next block
// is taken instead, and everything is written by Dump. Nothing is ever dumped while Out is not
// set: the buffer keeps growing until its owner sets the file and dumps.
#include <cstddef>
#include <cstdio>
#include <vector>

class CWriteBuffer {
 public:
  static constexpr int kThreshold = 3145728;         // 3 x 2^20
  static constexpr int kBlockSize = kThreshold + 10000;
  static constexpr int kMaxBlocks = 100;

  CWriteBuffer();
  CWriteBuffer(const CWriteBuffer&) = delete;
  CWriteBuffer& operator=(const CWriteBuffer&) = delete;

  // Formats the text at the end of the current block.
  void Write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Appends len characters as they are.
  void Append(const char* text, std::size_t len);
  // Appends the decimal digits of v (formatted in the digit scratch).
  void AppendUInt(unsigned long v);
  // Writes every filled block to Out and returns to one empty block. Returns false, keeping the
  // text, when Out is not set.
  bool Dump();

  // Characters held in all blocks, the open one included.
  std::size_t Pending() const;
  int NoBlocks() const { return static_cast<int>(blocks_.size()); }

  bool Grow;
  FILE* Out;
  char Digits[24];  // scratch for one number's digits (20 digits at most, and the NUL)

 private:
  // Makes room for a piece of `len` characters (plus its NUL) in the current block.
  void Reserve(std::size_t len);
  // Applies the block rule after `used_` grew.
  void AfterWrite();
  void NextBlock();

  std::vector<std::vector<char>> blocks_;  // blocks_[k].size() is that block's capacity
  std::vector<int> sizes_;                 // characters held by each closed block
  int cur_;                                // block being filled
  int used_;                               // characters in the current block
};
