#pragma once
// The benchmarks' large input files: a fixture read whole and written again
// and again into a file of the wanted size, or a transport stream looped by
// FFmpeg (so that its clocks and continuity run on across the loops).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "bench/spawned.h"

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

// Each of `fixtures` (file names in `fixtureDir`) in turn written looped to
// at least `bytes` in `dir`, handed to `measure(path)` and removed again;
// false when any measure failed (the others are measured all the same).
template <class Measure>
bool MeasureEachLooped(const std::filesystem::path& fixtureDir, std::initializer_list<const char*> fixtures,
                       const std::filesystem::path& dir, uint64_t bytes, Measure&& measure) {
  bool ok = true;
  for (const char* fixture : fixtures) {
    const std::filesystem::path file = dir / fixture;
    WriteLooped(file, ReadFile((fixtureDir / fixture).string()), bytes);
    ok = measure(file) && ok;
    std::filesystem::remove(file);
  }
  return ok;
}

// The transport stream `fixture` remultiplexed by FFmpeg, looped until the
// file holds at least `bytes`; false when FFmpeg could not make it. One loop
// is remultiplexed first, and the loops get an eighth more: a looped
// remultiplex comes out some percent smaller than its loops apart.
inline bool WriteLoopedTransportStream(const std::filesystem::path& path, const std::string& fixture,
                                       uint64_t bytes) {
  const auto remux = [&](uint64_t loops) {
    const spawned::Result made =
        spawned::Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-stream_loop",
                      std::to_string(loops), "-i", fixture, "-map", "0", "-c", "copy", "-f", "mpegts", path.string()});
    return made.status == 0 && std::filesystem::exists(path) ? std::filesystem::file_size(path) : uint64_t{0};
  };
  const uint64_t once = remux(0);
  if (once == 0) return false;
  return once >= bytes || remux(bytes / once + bytes / once / 8 + 1) >= bytes;
}

}  // namespace looped_file
