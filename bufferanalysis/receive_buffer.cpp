/*
 * Keeps the bytes in a vector with a read offset: Drop only advances the offset, and Append moves
 * the held bytes down when there is no room behind them. Pointers from Data() do not survive an
 * Append.
 */
#include "bufferanalysis/receive_buffer.h"

#include <algorithm>
#include <new>

namespace vessrin {

bool ReceiveBuffer::Append(const uint8_t* data, size_t size) {
  // Comparing with the free space avoids a sum that could wrap.
  if (size > FreeSpace()) return false;
  if (size == 0) return true;
  try {
    const size_t held = Size();
    const size_t needed = held + size;
    if (read_ > 0 && storage_.size() + size > storage_.capacity()) {
      // Moving the held bytes down is cheaper than growing.
      storage_.erase(storage_.begin(), storage_.begin() + static_cast<std::ptrdiff_t>(read_));
      read_ = 0;
    }
    if (storage_.size() + size > storage_.capacity()) {
      // Doubling, but never reserving beyond the cap.
      storage_.reserve(std::min(capacity_, std::max(needed, storage_.capacity() * 2)));
    }
    storage_.insert(storage_.end(), data, data + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ReceiveBuffer::Drop(size_t size) {
  read_ += std::min(size, Size());
  if (read_ == storage_.size()) Clear();
}

void ReceiveBuffer::Clear() {
  storage_.clear();
  read_ = 0;
}

void ReceiveBuffer::Free() {
  // clear() would keep the capacity; swapping with an empty vector releases it.
  std::vector<uint8_t>().swap(storage_);
  read_ = 0;
}

}  // namespace vessrin
