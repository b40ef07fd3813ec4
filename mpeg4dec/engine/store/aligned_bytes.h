#pragma once
// A 32-byte aligned heap block that may fail to allocate: the stores and
// work buffers of the engine are sized by the stream, so a failure is an
// answer (the picture is skipped), never an exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace mpeg4dec {

// Asked before every store allocation; false refuses it. Tests use it to
// make an allocation fail; null allows everything.
using AllocationGate = bool (*)(size_t bytes);

class AlignedBytes {
 public:
  static constexpr size_t kAlignment = 32;

  // Replaces the block by one of `size` bytes (contents undefined); false,
  // with no block, when the memory is not there or the gate refuses it.
  bool Allocate(size_t size, AllocationGate gate = nullptr) {
    Free();
    if (size == 0 || (gate && !gate(size))) return false;
    const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
    data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded)));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }
  void Free() {
    data_.reset();
    size_ = 0;
  }
  uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreeDeleter> data_;
  size_t size_ = 0;
};

}  // namespace mpeg4dec
