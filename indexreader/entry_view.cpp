#include "indexreader/entry_view.h"

namespace {

// Little-endian fields read byte by byte (entries sit at any alignment);
// inline, since a walk reads millions of them.
inline uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

int64_t CEntryView::GetTime() const { return static_cast<int64_t>(Le64(entry_)); }
int64_t CEntryView::GetOffset() const { return static_cast<int64_t>(Le64(entry_ + 16)); }
int32_t CEntryView::GetNumber() const { return static_cast<int32_t>(Le32(entry_ + 8)); }

const char16_t* CEntryViewIPB::GetTypeCode() const {
  // The code is a NUL-terminated string inside its four bytes; four bytes
  // without a NUL match none of the codes.
  const uint8_t* code = Entry() + 12;
  if (code[1] == 0) {
    if (code[0] == 'I') return u"I";
    if (code[0] == 'P') return u"P";
    if (code[0] == 'B') return u"B";
    return nullptr;
  }
  if (code[0] == 'I' && code[1] == 'D' && code[2] == 'R' && code[3] == 0) return u"IDR";
  return nullptr;
}
