// Quellmar, the MPEG demultiplexer filter, on long transport streams (an
// MPEG-2 + MP2 and an H.264 + AAC fixture written again and again to at
// least 200 MB): from Run to end of stream on every pin into sinks that
// only count, against FFmpeg copying every stream to nowhere:
//     ffmpeg -v fatal -i FILE -map 0 -c copy -f null -
// goal: at least 1.0 of FFmpeg's speed (at most its wall time), with a
// peak RSS that does not grow with the file.
// Best of three runs each, from the page cache.
//
//   outside_demux_bench [megabytes]   (default 200)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/process_memory.h"
#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "outside/quellmar/tests/quellmar_graph.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
  double play = -1;
  size_t samples = 0;
};

Timing OneRun(const fs::path& file) {
  Timing t;
  quellmar::testing::QuellmarGraph g;
  if (g.Connect(file.string()) != S_OK) return t;
  g.AttachSinks();
  for (size_t i = 0; i < g.OutputCount(); ++i)
    if (g.Sink(i)) g.Sink(i)->countOnly = true;
  const auto start = Clock::now();
  if (g.Run() != S_OK || !g.WaitForEndOfStream(600000)) return t;
  t.play = std::chrono::duration<double>(Clock::now() - start).count();
  for (size_t i = 0; i < g.OutputCount(); ++i)
    if (g.Sink(i)) t.samples += g.Sink(i)->SampleCount();
  g.Stop();
  return t;
}

bool Measure(const fs::path& file) {
  double best = 1e9;
  size_t samples = 0;
  for (int run = 0; run < 3; ++run) {
    const Timing t = OneRun(file);
    if (t.play < 0) {
      std::fprintf(stderr, "%s could not be connected or played to its end\n", file.c_str());
      return false;
    }
    best = std::min(best, t.play);
    samples = t.samples;
  }
  double copy = 1e9;
  long copyRssKb = 0;
  for (int run = 0; run < 3; ++run) {
    const spawned::Result r = spawned::Run(
        {"ffmpeg", "-v", "fatal", "-nostdin", "-i", file.string(), "-map", "0", "-c", "copy", "-f", "null", "-"}, true);
    if (r.status != 0) {
      std::fprintf(stderr, "ffmpeg failed\n");
      return false;
    }
    copy = std::min(copy, r.seconds);
    copyRssKb = std::max(copyRssKb, r.maxRssKb);
  }
  std::printf("%s: %.1f MB, %zu samples delivered\n", file.filename().c_str(),
              static_cast<double>(fs::file_size(file)) / 1e6, samples);
  std::printf("  play to end of stream into counting sinks: %.3f s\n", best);
  std::printf("  ffmpeg -map 0 -c copy -f null:             %.3f s\n", copy);
  std::printf("  speed: %.3f of ffmpeg's (goal: at least 1.0)\n", copy / best);
  std::printf("  peak RSS so far: %ld MB (ffmpeg: %ld MB)\n", bench_memory::PeakRssKb() / 1024, copyRssKb / 1024);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 200;
  const fs::path dir = fs::temp_directory_path() / ("outside_demux_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const bool ok = looped_file::MeasureEachLooped(VELORAN_TESTDATA_DIR, {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts"}, dir,
                                                megabytes << 20, Measure);
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
