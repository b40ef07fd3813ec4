#include "spl/buffer_blocked.h"

#include <cstring>

namespace SPL {

void BufferBlocked::Write(int64_t fileOffset, const uint8_t* src, uint32_t len) {
  if (len == 0) return;
  if (GetFreeSize() < len) Compact();
  if (GetFreeSize() < len) return;
  std::memcpy(GetWritePtr(), src, len);
  Commit(len);
  records_.push_back({fileOffset, len});
}

void BufferBlocked::Restart(int64_t fileOffset, const uint8_t* src, uint32_t len) {
  BufferSequential::Clear();
  head_ = 0;
  // What Write drops into an empty buffer.
  if (len == 0 || GetCapacity() < len) {
    records_.clear();
    return;
  }
  // A start-code finder's tail (8 bytes, once per quiet piece) moves as one
  // word, not through a call.
  if (len == 8) std::memcpy(GetWritePtr(), src, 8);
  else std::memcpy(GetWritePtr(), src, len);
  Commit(len);
  // The last tail's record is the one to replace.
  if (records_.size() == 1) {
    records_.front() = {fileOffset, len};
  } else {
    records_.clear();
    records_.push_back({fileOffset, len});
  }
}

void BufferBlocked::ConsumeBlocks(uint32_t n) {
  Consume(static_cast<int32_t>(n));
  while (head_ < records_.size()) {
    Record& first = records_[head_];
    if (first.length > n) {
      first.fileOffset += n;
      first.length -= n;
      break;
    }
    n -= first.length;
    ++head_;
    if (n == 0) break;
  }
  if (head_ == records_.size()) {
    records_.clear();
    head_ = 0;
  } else if (head_ >= 64 && head_ * 2 >= records_.size()) {
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

int64_t BufferBlocked::FileOffsetAt(int32_t pos) const {
  int64_t left = pos;
  for (size_t i = head_; i < records_.size(); ++i) {
    if (left < records_[i].length) return records_[i].fileOffset + left;
    left -= records_[i].length;
  }
  return 0;
}

void BufferBlocked::Clear() {
  BufferSequential::Clear();
  records_.clear();
  head_ = 0;
}

}  // namespace SPL
