#include "analyser/shell/numeric_input.h"

#include <cerrno>
#include <cstdlib>
#include <string>

int ParseHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c == 'x' || c == 'X') return 0;
  return -1;
}

std::optional<int64_t> ParseDecimal(std::string_view text) {
  // strtoll needs a terminated string and reports overflow through errno.
  const std::string copy(text);
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::optional<int64_t> ParseHexOffset(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    const int digit = ParseHexDigit(c);
    if (digit < 0) return std::nullopt;
    // Leading zeros may be many; a value past INT64_MAX is not an offset.
    if (value > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(digit)) / 16) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return static_cast<int64_t>(value);
}
