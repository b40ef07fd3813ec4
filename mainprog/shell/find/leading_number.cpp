/*
 * Reads the number at the start of a text and ignores what follows the last digit, so "12ab" is 12
 * in decimal and 0x12ab in hexadecimal. Text without a leading digit gives 0, and numbers too
 * large stop at the type's maximum.
 */
#include "mainprog/shell/find/leading_number.h"

#include <limits>

namespace {

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int64_t LeadingDecimal(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // Compared before multiplying, so nothing overflows; once at kMax, the value stays there for
    // further digits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

uint64_t LeadingHex(std::string_view text) {
  text = SkipBlanks(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) break;
    // Another digit would push set bits out at the top: 16 significant digits fit, a 17th does
    // not.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) return std::numeric_limits<uint64_t>::max();
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}
