#pragma once
// One unit found in the data: where it starts in the file and the bytes from
// its first byte to the end of the data being parsed. Events belong to the
// parser consumer that made them and are overwritten by its next unit, so a
// listener copies what it keeps.

#include <cstdint>

namespace SPL {

class BaseEvent {
 public:
  virtual ~BaseEvent() = default;

  void Set(int64_t offset, const uint8_t* data, uint32_t size, bool first) {
    offset_ = offset;
    data_ = data;
    size_ = size;
    first_ = first;
  }
  void SetFirst(bool first) { first_ = first; }

  // File offset of the unit's first byte.
  int64_t GetOffset() const { return offset_; }
  const uint8_t* GetData() const { return data_; }
  // Bytes available from GetData().
  uint32_t GetSize() const { return size_; }
  // The first unit of a buffer its caller marked as the start of something.
  bool IsFirst() const { return first_; }
  // The class of header the event carries (see BaseEventParser), null for
  // an event that carries none. Listeners compare it on every unit, where a
  // run-time type check would cost more than the rest of their work.
  const void* GetHeaderTag() const { return headerTag_; }

 protected:
  void SetHeaderTag(const void* tag) { headerTag_ = tag; }

 private:
  int64_t offset_ = 0;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  bool first_ = false;
  const void* headerTag_ = nullptr;
};

}  // namespace SPL
