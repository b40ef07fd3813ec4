#pragma once
// The long MP4 file of the demultiplexer benchmarks: testsrc H.264
// (ultrafast, two B pictures) and AAC, `seconds` long (1800 s: about
// 45,000 video and 84,000 audio samples), left in the page cache; and
// FFmpeg's side of the comparison.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/spawned.h"

namespace bench {

inline bool MakeLongMp4(const std::filesystem::path& file, const std::string& seconds) {
  std::printf("making %s s of H.264 + AAC in %s ...\n", seconds.c_str(), file.c_str());
  const spawned::Result made = spawned::Run(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
       "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000", "-t", seconds,
       "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-c:a", "aac", file.string()});
  if (made.status != 0) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return false;
  }
  // Into the page cache for every side.
  spawned::Run({"cat", file.string()}, true);
  return true;
}

// ffprobe listing every packet of the file, output discarded: the best
// wall time of three runs, or -1 when it fails.
inline double FfprobeShowPacketsSeconds(const std::filesystem::path& file) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const spawned::Result r = spawned::Run({"ffprobe", "-v", "error", "-show_packets", file.string()}, true);
    if (r.status != 0) {
      std::fprintf(stderr, "ffprobe failed\n");
      return -1;
    }
    best = std::min(best, r.seconds);
  }
  return best;
}

}  // namespace bench
