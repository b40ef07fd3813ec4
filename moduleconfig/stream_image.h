#pragma once
// The byte form of a parameter set's saved image: little-endian numbers,
// GUIDs with Data1 to Data3 little-endian, values by their VARIANT type.
//
//   tag GUID | version u32 | count u32 | count x (GUID | type u16 | value | visible u32)
//
// Values: 1, 2, 4 or 8 bytes for the fixed-size types, nothing for
// interface types, and for texts (and any other type, written as text) a
// u32 byte length L, then L bytes of UTF-16 text with its terminator
// (L = 0 for a null text).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/persist.h"
#include "platform/com/variant.h"

namespace ModuleConfig {

class ImageWriter {
 public:
  void U16(uint16_t v);
  void U32(uint32_t v);
  void Guid(const GUID& g);
  void Value(const VARIANT& v);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void Text(const OLECHAR* text, uint32_t length);
  std::vector<uint8_t> bytes_;
};

// Reads an image from a stream. Every read is checked: a short read or a
// malformed text length makes the read fail, and no length taken from the
// image is allocated before its bytes have actually arrived.
class ImageReader {
 public:
  explicit ImageReader(IStream* stream) : stream_(stream) {}
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool Guid(GUID* g);
  // A value stored as text under another type comes back in that type when
  // the text converts, else as VT_BSTR.
  bool Value(VARIANT* v);

 private:
  bool Read(void* p, uint32_t n);
  bool Text(std::u16string* text, bool* isNull);
  IStream* stream_;
};

}  // namespace ModuleConfig
