#pragma once
// A unit finder: locates the next unit (start code, sync word, packet) in a
// block of bytes.

#include <cstdint>

namespace SPL {

class BaseParser {
 public:
  virtual ~BaseParser() = default;
  // Binds the bytes to search (not owned); the search starts at 0.
  virtual void SetData(const uint8_t* data, uint32_t size) = 0;
  // The data ends the input: units near its end are offered too.
  virtual void SetEndOfInput(bool end) = 0;
  virtual void Reset() = 0;
  // The first byte of the next unit, or null.
  virtual const uint8_t* FindNext() = 0;
  // Bytes from the current unit's first byte to the end of the data.
  virtual uint32_t GetUnitSize() const = 0;
  // Offset where the next search starts.
  virtual uint32_t GetPosition() const = 0;
  // Moves the next search to n bytes after the current unit's first byte.
  virtual void Skip(uint32_t n) = 0;
  virtual uint32_t GetRemaining() const = 0;
};

}  // namespace SPL
