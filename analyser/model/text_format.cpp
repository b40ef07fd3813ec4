/*
 * Turns file offsets, 90 kHz clock counts and large integers into display text. The two signed
 * formatters split an unsigned magnitude and put the minus sign in front last.
 */
#include "analyser/model/text_format.h"

#include <fmt/printf.h>

CTextRun MakeOffsetRun(int64_t position) {
  return CTextRun(fmt::sprintf("0x%08llX", static_cast<unsigned long long>(position)), 0, 0);
}

namespace {
// |value| without overflow for the most negative value.
uint64_t Magnitude(int64_t value) { return value < 0 ? 0 - static_cast<uint64_t>(value) : uint64_t(value); }
}  // namespace

std::string FormatTime90kHz(int64_t ticks) {
  // 90 ticks make one millisecond: 8 100 000 ticks are 90 000 ms, which split into 0 h, 1 min, 30
  // s and 0 ms.
  uint64_t ms = Magnitude(ticks) / 90;
  uint64_t hours = ms / 3600000;
  ms %= 3600000;
  uint64_t minutes = ms / 60000;
  ms %= 60000;
  uint64_t seconds = ms / 1000;
  ms %= 1000;
  // The zeros are written into the format by hand, so 5 ms shows as 005 and 42 ms as 042.
  const char* format = ms < 10 ? "%2u: %2u: %2u: 00%1u" : ms < 100 ? "%2u: %2u: %2u: 0%2u" : "%2u: %2u: %2u: %3u";
  std::string text = fmt::sprintf(format, hours, minutes, seconds, ms);
  return ticks < 0 ? "-" + text : text;
}

std::string FormatGroupedNumber(int64_t value, int64_t firstDivisor) {
  uint64_t magnitude = Magnitude(value);
  uint64_t divisor = firstDivisor > 0 ? static_cast<uint64_t>(firstDivisor) : 1;
  bool started = false;
  std::string text;
  while (divisor != 0) {
    uint64_t group = magnitude / divisor;
    magnitude %= divisor;
    // Groups after the first keep their zeros: 27 000 000 gives "27", then " 000" twice.
    if (started) {
      text += fmt::sprintf(" %03d", group);
    } else if (group != 0) {
      text = fmt::sprintf("% 3d", group);
      started = true;
    }
    divisor /= 1000;
  }
  if (!started) return "0";  // only 0 has no non-zero group
  size_t first = text.find_first_not_of(' ');
  text.erase(0, first);
  return value < 0 ? "-" + text : text;
}
