#pragma once
// The sink's receive buffer: delivered bytes wait here until the feed has
// parsed them. It grows with what is actually held, up to a fixed cap, so an
// analysis costs memory in proportion to the unparsed bytes, not the cap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vessrin {

constexpr size_t kReceiveBufferCapacity = 0xFFFFFFF;

class ReceiveBuffer {
 public:
  explicit ReceiveBuffer(size_t capacity = kReceiveBufferCapacity) : capacity_(capacity) {}

  size_t Size() const { return storage_.size() - read_; }
  const uint8_t* Data() const { return storage_.data() + read_; }
  size_t Capacity() const { return capacity_; }
  size_t FreeSpace() const { return capacity_ - Size(); }
  // Memory held now, for tests of the growth.
  size_t Reserved() const { return storage_.capacity(); }

  // False, with nothing appended, when the bytes would pass the cap or the
  // memory cannot be had.
  bool Append(const uint8_t* data, size_t size);
  // Drops `size` bytes (at most all) from the front.
  void Drop(size_t size);
  void Clear();
  // Clears and gives the memory back.
  void Free();

 private:
  size_t capacity_;
  std::vector<uint8_t> storage_;
  size_t read_ = 0;  // bytes at the front already dropped
};

}  // namespace vessrin
