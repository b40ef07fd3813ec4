/*
 * Holds a 64-bit offset as editable text behind a fixed "0x". Setting it replaces the text and the
 * backspace defaults together; reading it joins two separately parsed halves.
 */
#include "mainprog/shell/find/offset_mask_edit.h"

#include <string>
#include <string_view>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/find/leading_number.h"

void OffsetMaskEdit::InitMask() {
  SetMask("--ffffffffffffffff", "0x________________");
  SetText("0x0000000000000000");
}

bool OffsetMaskEdit::SetOffset(int64_t offset) {
  if (!Enabled()) return false;
  SetText(FormatHex64(offset));
  return true;
}

int64_t OffsetMaskEdit::GetOffset() const {
  if (!Enabled()) return 0;
  // Two 32-bit halves: "0x" and the first 8 digits, then the last 8.
  const std::string_view text = Text();
  // "0x0000000100000002" gives high 1 and low 2, together 0x100000002. A text of 10 characters or
  // fewer has a low half of 0.
  const uint64_t high = LeadingHex(text.substr(0, 10)) & 0xFFFFFFFFu;
  const uint64_t low = text.size() > 10 ? LeadingHex("0x" + std::string(text.substr(10))) & 0xFFFFFFFFu : 0;
  return static_cast<int64_t>(high << 32 | low);
}

bool OffsetMaskEdit::IsValidChar(size_t, char maskChar, char32_t ch) const {
  if (maskChar != 'f') return false;
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}
