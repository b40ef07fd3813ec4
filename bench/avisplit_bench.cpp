// The AVI splitter on a long OpenDML file (an XVID + PCM fixture copied by
// FFmpeg again and again past 1 GiB, where its AVI writer goes on in
// 'AVIX' parts with 'indx' super indexes): connecting (reading the indexes
// and the type of every picture) and then every sample of every stream
// from Run to end of stream into sinks that only count, against FFmpeg
// copying every stream to nowhere:
//     ffmpeg -v fatal -i FILE -map 0 -c copy -f null -
// goals: at least 1.5 of FFmpeg's speed; the connect (the index of every
// sample) under 1 s per 100 000 samples. Best of three runs each, from the
// page cache.
//
//   avisplit_bench [megabytes]   (default 1100)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/process_memory.h"
#include "bench/spawned.h"
#include "outside/avisplitter/tests/avi_graph.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
  double connect = -1;
  double play = -1;
  size_t samples = 0;
};

Timing OneRun(const fs::path& file) {
  Timing t;
  avisplitter::testing::AviGraph g;
  const auto start = Clock::now();
  if (g.Open(file.string()) != S_OK) return t;
  t.connect = std::chrono::duration<double>(Clock::now() - start).count();
  g.AttachSinks(true);
  const auto play = Clock::now();
  if (!g.Run() || !g.WaitForEndOfStream(600000)) return t;
  t.play = std::chrono::duration<double>(Clock::now() - play).count();
  for (size_t i = 0; i < g.OutputCount(); ++i)
    if (g.Sink(i)) t.samples += g.Sink(i)->SampleCount();
  g.Stop();
  return t;
}

bool MakeLongFile(const fs::path& file, uint64_t megabytes) {
  const std::string fixture = std::string(VELORAN_TESTDATA_DIR) + "/avi_xvid_bf2_pcm.avi";
  const spawned::Result r =
      spawned::Run({"ffmpeg", "-v", "fatal", "-nostdin", "-y", "-stream_loop", "-1", "-i", fixture, "-map", "0", "-c",
                    "copy", "-fs", std::to_string(megabytes << 20), "-f", "avi", file.string()},
                   true);
  return r.status == 0 && fs::exists(file);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 1100;
  const fs::path dir = fs::temp_directory_path() / ("avisplit_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "long.avi";
  bool ok = MakeLongFile(file, megabytes);
  if (!ok) std::fprintf(stderr, "ffmpeg could not write %s\n", file.c_str());
  Timing best;
  for (int run = 0; ok && run < 3; ++run) {
    const Timing t = OneRun(file);
    if (t.play < 0) {
      std::fprintf(stderr, "%s could not be connected or played to its end\n", file.c_str());
      ok = false;
      break;
    }
    best.connect = best.connect < 0 ? t.connect : std::min(best.connect, t.connect);
    best.play = best.play < 0 ? t.play : std::min(best.play, t.play);
    best.samples = t.samples;
  }
  double copy = 1e9;
  for (int run = 0; ok && run < 3; ++run) {
    const spawned::Result r = spawned::Run(
        {"ffmpeg", "-v", "fatal", "-nostdin", "-i", file.string(), "-map", "0", "-c", "copy", "-f", "null", "-"}, true);
    if (r.status != 0) {
      std::fprintf(stderr, "ffmpeg failed\n");
      ok = false;
    }
    copy = std::min(copy, r.seconds);
  }
  if (ok) {
    std::printf("%s: %.1f MB, %zu samples delivered\n", file.filename().c_str(),
                static_cast<double>(fs::file_size(file)) / 1e6, best.samples);
    std::printf("  connect (indexes and picture types):       %.3f s (%.3f s per 100 000 samples; goal: under 1)\n",
                best.connect, best.connect * 1e5 / std::max<double>(best.samples, 1));
    std::printf("  play to end of stream into counting sinks: %.3f s\n", best.play);
    std::printf("  ffmpeg -map 0 -c copy -f null:             %.3f s\n", copy);
    std::printf("  speed: %.3f of ffmpeg's (goal: at least 1.5)\n", copy / (best.connect + best.play));
    std::printf("  peak RSS: %ld MB\n", bench_memory::PeakRssKb() / 1024);
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
