/*
 * Builds and reads strings whose pointer lands just past a four-byte byte count, so header and
 * text share one malloc block. SysAllocStringLen does the allocating for the other creators here,
 * and SysFreeString must step back to the header before freeing. Lengths come from the prefix, so
 * embedded NULs count as text.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text/utf.h"

namespace {
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* Header(BSTR s) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s) - kPrefix); }
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  // Keeps prefix, text and terminator together within 32 bits: the largest length accepted is
  // 2147483644, for a block of 4 + 4294967288 + 2 = 4294967294 bytes.
  if (length > (std::numeric_limits<uint32_t>::max() - kPrefix) / sizeof(OLECHAR) - 1) return nullptr;
  size_t bytes = size_t(length) * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t byteLen = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLen, kPrefix);
  BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) std::memcpy(s, text, bytes);
  else std::memset(s, 0, bytes);
  // The terminator is not counted in the prefix: "abc" stores 6 there and takes a 12-byte block.
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t n = std::char_traits<OLECHAR>::length(text);
  if (n > std::numeric_limits<uint32_t>::max()) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(n));
}

void SysFreeString(BSTR s) {
  if (s) std::free(Header(s));
}

uint32_t SysStringByteLen(BSTR s) {
  if (!s) return 0;
  uint32_t n;
  std::memcpy(&n, Header(s), kPrefix);
  return n;
}

uint32_t SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

std::u16string_view BstrView(BSTR s) { return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view(); }

BSTR BstrFromUtf8(std::string_view utf8) {
  std::u16string w = Utf8ToUtf16(utf8);
  if (w.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  return SysAllocStringLen(w.data(), static_cast<uint32_t>(w.size()));
}

std::string BstrToUtf8(BSTR s) { return Utf16ToUtf8(BstrView(s)); }

HRESULT BstrOut(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = text.size() > std::numeric_limits<uint32_t>::max()
             ? nullptr
             : SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}
