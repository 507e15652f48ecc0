// Block write buffer: formatted pieces go straight into large blocks; a block that passes the
// threshold is closed, and the text reaches the file one block per write.
#include "foundation/write_buffer.h"

#include <cstdarg>
#include <cstring>

CWriteBuffer::CWriteBuffer()
    : Grow(false), Out(nullptr), Digits{}, blocks_(1), sizes_(1, 0), cur_(0), used_(0) {
  blocks_[0].resize(kBlockSize);
}

void CWriteBuffer::Write(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  std::size_t room = blocks_[cur_].size() - used_;
  int n = std::vsnprintf(blocks_[cur_].data() + used_, room, fmt, ap);
  va_end(ap);
  if (n < 0) {
    blocks_[cur_][used_] = '\0';
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(n) >= room) {
    // The piece does not fit the room left: close the block first, then format it again.
    Reserve(static_cast<std::size_t>(n));
    std::vsnprintf(blocks_[cur_].data() + used_, blocks_[cur_].size() - used_, fmt, again);
  }
  va_end(again);
  used_ += n;
  AfterWrite();
}

void CWriteBuffer::Append(const char* text, std::size_t len) {
  Reserve(len);
  std::memcpy(blocks_[cur_].data() + used_, text, len);
  used_ += static_cast<int>(len);
  AfterWrite();
}

void CWriteBuffer::AppendUInt(unsigned long v) {
  char* end = Digits + sizeof Digits - 1;
  char* p = end;
  *p = '\0';
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  Append(p, static_cast<std::size_t>(end - p));
}

bool CWriteBuffer::Dump() {
  if (!Out) return false;
  if (sizes_[cur_] == 0) sizes_[cur_] = used_;
  for (std::size_t k = 0; k < blocks_.size() && sizes_[k] > 0; ++k) {
    std::fwrite(blocks_[k].data(), 1, sizes_[k], Out);
    sizes_[k] = 0;
  }
  blocks_.resize(1);
  sizes_.assign(1, 0);
  cur_ = 0;
  used_ = 0;
  return true;
}

std::size_t CWriteBuffer::Pending() const {
  std::size_t n = used_;
  for (std::size_t k = 0; k < sizes_.size(); ++k)
    if (static_cast<int>(k) != cur_) n += sizes_[k];
  return n;
}

void CWriteBuffer::Reserve(std::size_t len) {
  if (used_ + len + 1 <= blocks_[cur_].size()) return;
  if (used_ > 0) {
    sizes_[cur_] = used_;
    used_ = 0;
    NextBlock();
  }
  if (blocks_[cur_].size() < len + 1) blocks_[cur_].resize(len + 1);
}

void CWriteBuffer::AfterWrite() {
  if (used_ <= kThreshold) return;
  sizes_[cur_] = used_;
  used_ = 0;
  NextBlock();
}

void CWriteBuffer::NextBlock() {
  // Without a file the buffer keeps growing; it never dumps text into nowhere.
  if (Out && !(Grow && cur_ < kMaxBlocks - 1)) {
    Dump();
    return;
  }
  ++cur_;
  if (cur_ == static_cast<int>(blocks_.size())) {
    blocks_.emplace_back(kBlockSize);
    sizes_.push_back(0);
  }
}
