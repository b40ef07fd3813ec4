/*
 * Turns parameter values into the saved image's bytes and back. ImageWriter appends to one growing
 * byte vector, and ImageReader pulls the same fields from a stream in the same order, since
 * nothing in the bytes marks where a field begins. Both sides ask FixedSize whether a value is raw
 * bytes or text, so a change there alters the format for writing and reading alike. A reader call
 * that returns false may already have consumed bytes, so the stream cannot be read on from there.
 */
#include "moduleconfig/stream_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ModuleConfig {

static_assert(std::endian::native == std::endian::little, "VARIANT values are read by their first bytes");

namespace {

// Bytes a value of this type takes; -1 for types written as text.
int FixedSize(VARTYPE vt) {
  // The default covers VT_BSTR and also numeric types not listed here, such as VT_I8, which
  // therefore travel as text.
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: case VT_UI2: return 2;
    case VT_I4: case VT_R4: case VT_ERROR: case VT_UI4: case VT_INT: case VT_UINT: return 4;
    case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_DISPATCH: case VT_UNKNOWN: return 0;
    default: return -1;
  }
}

// The longest text read at once; longer ones arrive piece by piece.
constexpr uint32_t kTextChunk = 64 * 1024;

}  // namespace

void ImageWriter::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
}

void ImageWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

void ImageWriter::Guid(const GUID& g) {
  auto b = GuidToBytesLE(g);
  bytes_.insert(bytes_.end(), b.begin(), b.end());
}

void ImageWriter::Text(const OLECHAR* text, uint32_t length) {
  if (!text) {
    U32(0);
    return;
  }
  // The prefix counts bytes with the terminator: "On" gives (2 + 1) * 2 = 6. An empty but non-null
  // text gives 2, which keeps it apart from the 0 of a null one.
  U32((length + 1) * 2);
  for (uint32_t i = 0; i < length; ++i) U16(uint16_t(text[i]));
  U16(0);
}

void ImageWriter::Value(const VARIANT& v) {
  U16(v.vt);
  int n = FixedSize(v.vt);
  if (n >= 0) {
    // The union's low bytes hold the value whatever its width, which is what the little-endian
    // assertion above guards.
    uint64_t bits = v.ullVal;
    for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(bits >> (8 * i)));
  } else if (v.vt == VT_BSTR) {
    Text(v.bstrVal, SysStringLen(v.bstrVal));
  } else {
    Variant text;
    if (SUCCEEDED(VariantChangeType(&text, &v, VARIANT_NOVALUEPROP, VT_BSTR)) && text.Get().bstrVal)
      Text(text.Get().bstrVal, SysStringLen(text.Get().bstrVal));
    else
      U32(0);
  }
}

bool ImageReader::Read(void* p, uint32_t n) {
  ULONG got = 0;
  // A stream may report success for fewer bytes at its end, so the count is compared too.
  return SUCCEEDED(stream_->Read(p, n, &got)) && got == n;
}

bool ImageReader::U16(uint16_t* v) {
  uint8_t b[2];
  if (!Read(b, 2)) return false;
  *v = uint16_t(b[0] | (b[1] << 8));
  return true;
}

bool ImageReader::U32(uint32_t* v) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  *v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

bool ImageReader::Guid(GUID* g) {
  uint8_t b[16];
  if (!Read(b, 16)) return false;
  *g = GuidFromBytesLE(b);
  return true;
}

bool ImageReader::Text(std::u16string* text, bool* isNull) {
  uint32_t length = 0;
  if (!U32(&length)) return false;
  *isNull = length == 0;
  if (length == 0) return true;
  // A whole number of UTF-16 units, the terminator at least.
  if (length % 2 != 0 || length < 2) return false;
  text->clear();
  uint32_t left = length;
  std::vector<uint8_t> chunk;
  while (left > 0) {
    uint32_t n = std::min(left, kTextChunk);
    chunk.resize(n);
    if (!Read(chunk.data(), n)) return false;
    // The length and kTextChunk are both even, so n is even too: chunk[i + 1] stays inside the
    // chunk and no unit is split between two.
    for (uint32_t i = 0; i < n; i += 2) text->push_back(char16_t(chunk[i] | (chunk[i + 1] << 8)));
    left -= n;
  }
  if (text->back() != 0) return false;
  text->pop_back();
  return true;
}

bool ImageReader::Value(VARIANT* v) {
  VariantClear(v);
  uint16_t vt = 0;
  if (!U16(&vt)) return false;
  int n = FixedSize(vt);
  if (n >= 0) {
    uint8_t b[8] = {};
    if (n > 0 && !Read(b, uint32_t(n))) return false;
    uint64_t bits = 0;
    for (int i = 0; i < n; ++i) bits |= uint64_t(b[i]) << (8 * i);
    v->vt = vt;
    // Bytes beyond the type's width become zero here.
    v->ullVal = bits;  // an interface value is read as a null pointer
    return true;
  }
  std::u16string text;
  bool isNull = false;
  if (!Text(&text, &isNull)) return false;
  VARIANT asText;
  VariantInit(&asText);
  asText.vt = VT_BSTR;
  if (!isNull) {
    asText.bstrVal = SysAllocStringLen(text.data(), uint32_t(text.size()));
    if (!asText.bstrVal) return false;
  }
  // On failure the text itself is handed over, and its string then belongs to v. After a
  // successful conversion v has its own value, so the string is freed below.
  if (vt == VT_BSTR || FAILED(VariantChangeType(v, &asText, 0, vt))) {
    *v = asText;
    return true;
  }
  VariantClear(&asText);
  return true;
}

}  // namespace ModuleConfig
