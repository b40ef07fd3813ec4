#pragma once
// One contiguous block of fixed capacity with a read and a write position.
// It never grows: the capacity is set at construction or with SetCapacity,
// so steady reading and parsing allocate nothing.

#include <cstdint>
#include <memory>

#include "spl/base_buffer.h"

namespace SPL {

class BufferSequential : public BaseBuffer {
 public:
  // A failed allocation leaves an empty buffer of capacity 0.
  explicit BufferSequential(uint32_t capacity = 0);
  virtual ~BufferSequential();
  BufferSequential(const BufferSequential&) = delete;
  BufferSequential& operator=(const BufferSequential&) = delete;

  uint32_t GetCapacity() const override { return capacity_; }
  const uint8_t* GetReadPtr() const override { return block_.get() + read_; }
  int32_t GetDataSize() const override { return static_cast<int32_t>(write_ - read_); }
  void Consume(int32_t n) override;
  uint8_t* GetWritePtr() override { return block_.get() + write_; }
  uint32_t GetFreeSize() const override { return capacity_ - write_; }
  // Inline: once per piece a container hands over.
  void Commit(uint32_t n) override { write_ += n < capacity_ - write_ ? n : capacity_ - write_; }
  void Compact() override;
  void Clear() override { read_ = write_ = 0; }

  // Equal capacity keeps the data; another one empties the buffer and
  // allocates anew (uninitialised memory). False when the allocation fails,
  // leaving capacity 0. A capacity of 0 frees the block.
  bool SetCapacity(uint32_t capacity);
  // Frees the block: capacity 0.
  void Free();

 private:
  std::unique_ptr<uint8_t[]> block_;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace SPL
