/*
 * Formats a double in fixed notation and pads it on the left; text already longer than the width
 * is kept whole.
 */
#include "platform/text/fixed_number.h"

#include <charconv>

std::string FixedNumber(double value, int decimals, int width) {
  char text[400];  // the largest double in full, with its decimals
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string out = error == std::errc() ? std::string(text, end) : std::string("nan");
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  return out;
}
