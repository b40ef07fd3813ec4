/*
 * Allocates the zeroed buffer from the heap or, from 2 MiB up, by mapping pages, and frees it the
 * same way.
 */
#include "indexreader/mix_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace {

constexpr size_t kMapFrom = size_t{2} << 20;

}  // namespace

MixBytes::MixBytes(size_t size) : size_(size) {
  if (size == 0) return;
  if (size < kMapFrom) {
    data_ = new uint8_t[size]();
    return;
  }
  // Fresh pages of the system are zero.
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only a hint: if it is refused, the mapping still works with ordinary pages, so the result is
  // ignored.
  madvise(block, size, MADV_HUGEPAGE);
  data_ = static_cast<uint8_t*>(block);
  mapped_ = size;
}

MixBytes::MixBytes(const std::vector<uint8_t>& bytes) : MixBytes(bytes.size()) {
  std::copy(bytes.begin(), bytes.end(), data_);
}

MixBytes::~MixBytes() {
  if (mapped_) munmap(data_, mapped_);
  else delete[] data_;
}

// Changes only the visible size; mapped_ keeps the full length that munmap needs.
void MixBytes::Shrink(size_t size) { size_ = std::min(size_, size); }
