#pragma once
// A buffer whose last byte sits right before an inaccessible page, so a
// kernel that reads or writes one byte past its end faults at once, at
// every CPU level and without a sanitizer.

#include <cstddef>
#include <cstdint>

namespace test_support {

class GuardedBuffer {
 public:
  // `size` bytes, every one set to `fill`.
  explicit GuardedBuffer(size_t size, uint8_t fill = 0);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace test_support
