#pragma once
// The benchmarks' large input files: a fixture read whole and written again
// and again into a file of the wanted size.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace looped_file {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `pattern` repeated until the file holds at least `bytes`.
inline void WriteLooped(const std::filesystem::path& path, const std::vector<uint8_t>& pattern, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  for (uint64_t written = 0; written < bytes; written += pattern.size())
    out.write(reinterpret_cast<const char*>(pattern.data()), static_cast<std::streamsize>(pattern.size()));
}

}  // namespace looped_file
