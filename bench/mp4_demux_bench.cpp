// Dunmarrow, the MP4 demultiplexer filter, on a long file:
//  - connect: the file source's output to the filter's input, which reads
//    the box tree, builds the sample index with the kind of every video
//    sample and makes the output pins, against ffprobe listing the same
//    file's packets:
//      ffprobe -v error -show_packets FILE
//    goal: at most 1.0 of ffprobe's wall time;
//  - play: from Run to end of stream on every pin into sinks that only
//    count, against FFmpeg copying every stream to nowhere:
//      ffmpeg -v error -i FILE -map 0 -c copy -f null -
//    goal: at most 1.5 of FFmpeg's wall time.
// Best of three runs each, from the page cache; the process's peak RSS at
// the end next to FFmpeg's.
//
//   mp4_demux_bench [seconds]   (default 1800)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/long_mp4.h"
#include "bench/spawned.h"
#include "mp4demux/filter/tests/splitter_graph.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Timing {
  double connect = -1;
  double play = -1;
  size_t pins = 0;
  size_t samples = 0;
};

Timing OneRun(const fs::path& file) {
  Timing t;
  mp4demux::testing::SplitterGraph g;
  auto start = Clock::now();
  if (g.Connect(file.string()) != S_OK) return t;
  t.connect = Since(start);
  t.pins = g.Splitter()->OutputCount();
  for (size_t i = 0; i < t.pins; ++i) g.AttachSink(i);
  for (size_t i = 0; i < t.pins; ++i)
    if (g.Sink(i)) g.Sink(i)->countOnly = true;
  start = Clock::now();
  if (g.Run() != S_OK || !g.WaitForEndOfStream(600000)) return t;
  t.play = Since(start);
  for (size_t i = 0; i < t.pins; ++i)
    if (g.Sink(i)) t.samples += g.Sink(i)->SampleCount();
  g.Stop();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "1800";
  const fs::path dir = fs::temp_directory_path() / ("mp4_demux_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "long.mp4";
  if (!bench::MakeLongMp4(file, seconds)) {
    fs::remove_all(dir);
    return 1;
  }

  Timing best;
  best.connect = best.play = 1e9;
  for (int run = 0; run < 3; ++run) {
    const Timing t = OneRun(file);
    if (t.connect < 0 || t.play < 0) {
      std::fprintf(stderr, "the file could not be connected or played to its end\n");
      fs::remove_all(dir);
      return 1;
    }
    best.connect = std::min(best.connect, t.connect);
    best.play = std::min(best.play, t.play);
    best.pins = t.pins;
    best.samples = t.samples;
  }
  const double probe = bench::FfprobeShowPacketsSeconds(file);
  double copy = 1e9;
  long copyRssKb = 0;
  for (int run = 0; run < 3; ++run) {
    const spawned::Result r = spawned::Run(
        {"ffmpeg", "-v", "error", "-nostdin", "-i", file.string(), "-map", "0", "-c", "copy", "-f", "null", "-"}, true);
    if (r.status != 0) {
      std::fprintf(stderr, "ffmpeg failed\n");
      fs::remove_all(dir);
      return 1;
    }
    copy = std::min(copy, r.seconds);
    copyRssKb = std::max(copyRssKb, r.maxRssKb);
  }
  if (probe < 0) {
    fs::remove_all(dir);
    return 1;
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("file: %.1f MB, %zu pins, %zu samples delivered\n", static_cast<double>(fs::file_size(file)) / 1e6,
              best.pins, best.samples);
  std::printf("connect (tree, index, frame kinds, pins): %.3f s\n", best.connect);
  std::printf("ffprobe -show_packets:                     %.3f s\n", probe);
  std::printf("ratio: %.3f of ffprobe's time (goal: at most 1.0)\n", best.connect / probe);
  std::printf("play to end of stream into null sinks:    %.3f s\n", best.play);
  std::printf("ffmpeg -map 0 -c copy -f null:             %.3f s\n", copy);
  std::printf("ratio: %.3f of ffmpeg's time (goal: at most 1.5)\n", best.play / copy);
  std::printf("peak RSS: %ld MB (ffmpeg: %ld MB)\n", usage.ru_maxrss / 1024, copyRssKb / 1024);
  fs::remove_all(dir);
  return 0;
}
