/*
 * Keeps a time as text in fixed columns. SetTime clamps and formats into it, GetTime slices it
 * back by column, and IsValidChar limits typing, so these rely on the layout that InitMask sets.
 */
#include "mainprog/shell/find/time_mask_edit.h"

#include <algorithm>
#include <string_view>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/find/leading_number.h"

void TimeMaskEdit::InitMask() {
  // One separator layout for the template, the first text and the
  // formatter: "hh:mm:ss.mmm".
  SetMask("00-00-00-000", "__:__:__.___");
  SetText("00:00:00.000");
}

bool TimeMaskEdit::SetTime(int64_t time) {
  if (!Enabled()) return false;
  SetText(FormatReferenceTime(std::clamp<int64_t>(time, 0, kLargestTime)));
  return true;
}

int64_t TimeMaskEdit::GetTime() const {
  if (!Enabled()) return 0;
  const std::string_view text = Text();
  auto from = [&](size_t position, size_t count) {
    // substr throws when the position lies past the end, so a shorter text counts as 0 there.
    return position < text.size() ? LeadingDecimal(text.substr(position, count)) : 0;
  };
  const int64_t h = from(0, 2), m = from(3, 2), s = from(6, 2), ms = from(9, 3);
  // "00:01:02.500" gives 62 * 10,000,000 + 500 * 10,000 = 625,000,000.
  return (h * 3600 + m * 60 + s) * 10'000'000 + ms * 10'000;
}

bool TimeMaskEdit::IsValidChar(size_t position, char maskChar, char32_t ch) const {
  if (maskChar != '0' || ch < '0' || ch > '9') return false;
  // The tens of minutes and of seconds.
  if (position == 3 || position == 6) return ch <= '5';
  return true;
}
