#include "spl/buffer_sequential.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace SPL {

BufferSequential::BufferSequential(uint32_t capacity) { SetCapacity(capacity); }

BufferSequential::~BufferSequential() = default;

void BufferSequential::Consume(int32_t n) {
  if (n >= 0) {
    read_ += std::min<uint32_t>(static_cast<uint32_t>(n), write_ - read_);
  } else {
    // -n as unsigned also covers INT32_MIN.
    read_ -= std::min<uint32_t>(0u - static_cast<uint32_t>(n), read_);
  }
}

void BufferSequential::Compact() {
  const uint32_t size = write_ - read_;
  if (read_ != 0 && size != 0) std::memmove(block_.get(), block_.get() + read_, size);
  read_ = 0;
  write_ = size;
}

bool BufferSequential::SetCapacity(uint32_t capacity) {
  if (capacity == capacity_) return true;
  Free();
  if (capacity == 0) return true;
  // Default-initialised: large buffers are never zero-filled, so their pages
  // are only committed once data is written into them.
  block_.reset(new (std::nothrow) uint8_t[capacity]);
  if (!block_) return false;
  capacity_ = capacity;
  return true;
}

void BufferSequential::Free() {
  block_.reset();
  capacity_ = 0;
  Clear();
}

}  // namespace SPL
