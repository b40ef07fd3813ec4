#pragma once
// A byte block with a read and a write position: a reader appends at the
// write position and commits, a parser reads the bytes between the two
// positions and consumes what it has finished with.

#include <cstdint>

namespace SPL {

class BaseBuffer {
 public:
  virtual uint32_t GetCapacity() const = 0;
  virtual const uint8_t* GetReadPtr() const = 0;
  // Unread bytes: write position minus read position.
  virtual int32_t GetDataSize() const = 0;
  // n > 0 moves the read position forward (at most to the write position);
  // n < 0 moves it back, never before the block start.
  virtual void Consume(int32_t n) = 0;
  virtual uint8_t* GetWritePtr() = 0;
  // Bytes between the write position and the end of the block.
  virtual uint32_t GetFreeSize() const = 0;
  // Marks n bytes written at GetWritePtr as data (at most GetFreeSize).
  virtual void Commit(uint32_t n) = 0;
  // Moves the unread bytes to the block start.
  virtual void Compact() = 0;
  // Empties the buffer; the memory stays.
  virtual void Clear() = 0;

 protected:
  ~BaseBuffer() = default;
};

}  // namespace SPL
