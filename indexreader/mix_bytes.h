#pragma once
// The bytes of one index file (or of a merge), held once and shared by every
// view on them. A large buffer is taken from the system in whole pages and
// in huge pages where it can be: an index of a long film is tens of MB, and
// faulting it in 4 KB at a time costs more than reading it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MixBytes {
 public:
  MixBytes() = default;
  // size zero bytes; throws std::bad_alloc when there is no room.
  explicit MixBytes(size_t size);
  explicit MixBytes(const std::vector<uint8_t>& bytes);
  ~MixBytes();
  MixBytes(const MixBytes&) = delete;
  MixBytes& operator=(const MixBytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Keeps only the first `size` bytes (of a file that shrank while read).
  void Shrink(size_t size);

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;  // bytes mapped from the system, 0 for a heap block
};

using SharedMixBytes = std::shared_ptr<const MixBytes>;
