#pragma once
// Small files written for the raw player's tests.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void WriteBytes(const std::string& path, const std::string& head, const std::vector<uint8_t>& body) {
  std::ofstream out(path, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

// Bytes whose value depends on the position and a seed, so frames and planes differ.
inline std::vector<uint8_t> PatternBytes(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed * 31 + i / 97) & 0xFF);
  return v;
}
