#pragma once
// Bytes as "7E 7E 7E 00", so a failing comparison shows the bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace colorconv_test {

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (uint8_t x : bytes) std::snprintf(b, sizeof b, "%02X ", x), s += b;
  if (!s.empty()) s.pop_back();
  return s;
}

}  // namespace colorconv_test
