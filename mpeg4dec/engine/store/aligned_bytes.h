#pragma once
// A 32-byte aligned heap block that may fail to allocate: the stores and
// work buffers of the engine are sized by the stream, so a failure is an
// answer (the picture is skipped), never an exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "mpeg4dec/engine/store/huge_page_alloc.h"

namespace mpeg4dec {

// Asked before every store allocation; false refuses it. Tests use it to
// make an allocation fail; null allows everything.
using AllocationGate = bool (*)(size_t bytes);

// Frees what it owns; a borrowed block is left to its owner.
struct FreeDeleter {
  bool owned = true;
  void operator()(uint8_t* p) const {
    if (owned) std::free(p);
  }
};

class AlignedBytes {
 public:
  static constexpr size_t kAlignment = 32;
  // Blocks from kHugeFrom bytes on lie on huge pages (huge_page_alloc.h):
  // a picture store then costs a page fault or two, not hundreds, when the
  // decoder first writes it.
  static constexpr size_t kHugeFrom = size_t{1} << 20;

  // Replaces the block by one of `size` bytes (contents undefined); false,
  // with no block, when the memory is not there or the gate refuses it.
  bool Allocate(size_t size, AllocationGate gate = nullptr) {
    Free();
    if (size == 0 || (gate && !gate(size))) return false;
    data_.reset(static_cast<uint8_t*>(AlignedAllocMaybeHuge(size, kAlignment, size >= kHugeFrom)));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }
  // Makes this a view of `size` bytes at `data`, part of a block another
  // AlignedBytes owns and keeps for longer; Free only forgets it.
  void Borrow(uint8_t* data, size_t size) {
    Free();
    data_ = std::unique_ptr<uint8_t, FreeDeleter>(data, FreeDeleter{false});
    size_ = data ? size : 0;
  }
  void Free() {
    data_.reset();
    data_.get_deleter().owned = true;
    size_ = 0;
  }
  uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t, FreeDeleter> data_;
  size_t size_ = 0;
};

}  // namespace mpeg4dec
