#pragma once
// A BufferSequential that remembers, for every piece written into it, the
// file offset that piece came from. Container payload arrives in pieces that
// are not contiguous in the file; the in-place processors reassemble it here
// and map a position in the reassembled bytes back to a file offset.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/buffer_sequential.h"

namespace SPL {

class BufferBlocked final : public BufferSequential {
 public:
  explicit BufferBlocked(uint32_t capacity = 0) : BufferSequential(capacity) {}

  // Appends len bytes that start at fileOffset, compacting first when the
  // free space is short. A piece that does not fit even then is dropped.
  void Write(int64_t fileOffset, const uint8_t* src, uint32_t len);
  // Empties the buffer and writes len bytes that start at fileOffset at its
  // front: ClearAll and Write in one (a piece's tail kept alone).
  void Restart(int64_t fileOffset, const uint8_t* src, uint32_t len);
  // Consumes n bytes together with the records that describe them.
  void ConsumeBlocks(uint32_t n);
  // File offset of the unread byte at pos; 0 beyond the recorded bytes.
  int64_t FileOffsetAt(int32_t pos) const;
  // The file offset of the last n unread bytes when they came in the last
  // Write (so lie at consecutive offsets); false otherwise.
  bool LastBytesFromOneWrite(uint32_t n, int64_t* fileOffset) const {
    if (n == 0 || head_ >= records_.size() || records_.back().length < n) return false;
    *fileOffset = records_.back().fileOffset + (records_.back().length - n);
    return true;
  }
  // Empties the buffer and its records (so do Clear, Free and a new
  // capacity: records never outlive the bytes they describe).
  void Clear() override;
  void ClearAll() { Clear(); }

 private:
  struct Record {
    int64_t fileOffset;
    uint32_t length;
  };
  // Records of the unread bytes, in order, from head_ on; the consumed front
  // is dropped in batches so steady use does not allocate.
  std::vector<Record> records_;
  size_t head_ = 0;
};

}  // namespace SPL
