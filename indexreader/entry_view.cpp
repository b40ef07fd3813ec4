#include "indexreader/entry_view.h"

#include <cstring>

#include "indexbuilder/mix_format.h"

int64_t CEntryView::GetTime() const { return static_cast<int64_t>(MpegMIX::LoadU64(entry_)); }
int64_t CEntryView::GetOffset() const { return static_cast<int64_t>(MpegMIX::LoadU64(entry_ + 16)); }
int32_t CEntryView::GetNumber() const { return static_cast<int32_t>(MpegMIX::LoadU32(entry_ + 8)); }

const char16_t* CEntryViewIPB::GetTypeCode() const {
  // The code is a NUL-terminated string inside its four bytes; four bytes
  // without a NUL match none of the codes.
  const char* code = reinterpret_cast<const char*>(Entry() + 12);
  const size_t length = strnlen(code, 4);
  const auto is = [&](const char* text) { return length == strlen(text) && memcmp(code, text, length) == 0; };
  if (is("I")) return u"I";
  if (is("P")) return u"P";
  if (is("B")) return u"B";
  if (is("IDR")) return u"IDR";
  return nullptr;
}
