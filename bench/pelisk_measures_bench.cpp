// The pass that gives an MPEG multiplex's pictures their own sizes and
// their time stamps (picture_measures.h), on looped transport streams (an
// MPEG-2 + MP2 and an H.264 + AAC fixture remultiplexed by FFmpeg to at
// least 200 MB), against FFmpeg listing the same: each video packet's time
// stamp and size,
//     ffprobe -v error -select_streams v:0 -show_entries packet=pts,size -of csv FILE
// goal: at most FFmpeg's processor time (ratio <= 1.0). Both sides read the
// file from the page cache; best of three runs each. Pin the process to one
// core (taskset -c N): the child then shares it.
//
//   pelisk_measures_bench [megabytes]   (default 200)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "mainprog/backend/sources/picture_measures.h"

namespace {

namespace fs = std::filesystem;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_stime.tv_usec);
}

// How many video packets ffprobe lists (not timed).
size_t ProbedPictures(const fs::path& file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  // One "packet,SIZE,..." line each; blank lines stand between them.
  size_t packets = 0;
  char line[256];
  while (std::fgets(line, sizeof line, pipe))
    if (std::strncmp(line, "packet,", 7) == 0) ++packets;
  pclose(pipe);
  return packets;
}

bool Measure(const fs::path& file) {
  double ours = 1e9, theirs = 1e9;
  size_t pictures = 0;
  for (int run = 0; run < 3; ++run) {
    PictureMeasures measures;
    const double start = ProcessorSeconds();
    if (FAILED(MeasurePictures(file.string(), &measures, nullptr))) {
      std::fprintf(stderr, "%s could not be read\n", file.c_str());
      return false;
    }
    ours = std::min(ours, ProcessorSeconds() - start);
    pictures = measures.pictures.size();
    const spawned::Result probe = spawned::Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "packet=pts,size", "-of", "csv", file.string()},
                                               true);
    if (probe.status != 0) {
      std::fprintf(stderr, "ffprobe failed on %s\n", file.c_str());
      return false;
    }
    theirs = std::min(theirs, probe.cpuSeconds);
  }
  if (const size_t probed = ProbedPictures(file); probed != pictures) {
    std::fprintf(stderr, "%s: %zu pictures read, ffprobe lists %zu\n", file.c_str(), pictures, probed);
    return false;
  }
  const double mb = double(fs::file_size(file)) / 1e6;
  std::printf("%-28s %7.0f MB %7zu pictures  ours %6.2f s  ffprobe %6.2f s  ratio %.2f (goal <= 1.0)\n",
              file.filename().c_str(), mb, pictures, ours, theirs, ours / theirs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  const fs::path dir = fs::temp_directory_path() / ("pelisk_measures_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  bool ok = true;
  for (const char* fixture : {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts"}) {
    const fs::path file = dir / fixture;
    if (!looped_file::WriteLoopedTransportStream(file, std::string(VELORAN_TESTDATA_DIR) + "/" + fixture,
                                                 megabytes * 1'000'000)) {
      std::fprintf(stderr, "FFmpeg could not loop %s\n", fixture);
      ok = false;
      continue;
    }
    ok = Measure(file) && ok;
    fs::remove(file);
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
