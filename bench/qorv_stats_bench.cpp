// The raw player's statistics on one 1080p 4:2:0 pair in each mode, against
// FFmpeg's psnr filter measuring the same pair through libavfilter on one
// thread, and reading 1080p UYVY frames from a warm file. Prints the goals.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/picture_pair.h"
#include "rawplayer/model/picture_file.h"
#include "rawplayer/model/statistics.h"

namespace {

using namespace picture_pair;

// Times one ProcessFrame call per iteration on the shared test pair. The mode comes from the
// registration in main, and layout, mode and region are set once, outside the timed loop.
void Statistics(benchmark::State& state, int mode) {
  const Pair& p = TestPair();
  PlaneLayout layout;
  if (!layout.Set(PlaneLayout::kIyuv, kWidth, kHeight)) {
    state.SkipWithError("cannot lay out the planes");
    return;
  }
  CStatistics stats;
  stats.SetMode(mode);
  stats.region = {MetricRegion::kWhole, 0, 0, kWidth, kHeight};
  int n = 0;
  for (auto _ : state) {
    // The frame number rises with each iteration although the picture data stays the same.
    stats.ProcessFrame(p.b.data(), p.a.data(), layout, n++);
    benchmark::DoNotOptimize(stats.Values(kStatPsnr)->curY);
  }
}

// Frames of a 1080p UYVY file read in turn; the file is read once before
// timing so the cache is warm.
void ReadUyvy(benchmark::State& state) {
  constexpr int kFrames = 8;
  // Two bytes per pixel, so 1920 x 1080 gives 4,147,200 bytes; size_t on the first factor keeps
  // the whole product in that type.
  const size_t frameBytes = size_t{kWidth} * kHeight * 2;
  char path[] = "/tmp/qorv_bench_XXXXXX";
  // mkstemp writes the final name over the X's, so path has to be a writable array.
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("cannot create the file");
    return;
  }
  ::close(fd);
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before
    // PictureFile opens it.
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> frame(frameBytes, 'x');
    for (int i = 0; i < kFrames; ++i) out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  }
  PictureFile file;
  std::string message;
  if (!file.Open(path, [] { return PictureGeometry{kFormatUyvy, kWidth, kHeight, 25}; }, &message)) {
    state.SkipWithError(message.c_str());
    ::unlink(path);
    return;
  }
  std::vector<uint8_t> picture(frameBytes);
  for (int i = 0; i < kFrames; ++i) file.ReadFrame(i, picture.data());
  int n = 0;
  for (auto _ : state) {
    // The modulo keeps the index within 0 to 7, so after frame 7 reading starts again at frame 0.
    file.ReadFrame(n++ % kFrames, picture.data());
    benchmark::DoNotOptimize(picture.data());
  }
  ::unlink(path);
}

// A row is printed only when its times are positive, which also keeps the divisions below from
// dividing by zero.
void PrintGoals(const SecondsReporter& reporter) {
  std::printf("\nPer 1080p pair or frame, one core:\n");
  const double psnr = reporter.Seconds("qorv/psnr"), ff = reporter.Seconds("ffmpeg/psnr");
  if (psnr > 0 && ff > 0) {
    // FFmpeg's time over ours: 12 ms against 10 ms gives 1.20, which meets the goal.
    const double ratio = ff / psnr;
    std::printf("  psnr %8.2f ms  ffmpeg psnr %8.2f ms  speed ratio %5.2f (goal >= 1.00)  %s\n", psnr * 1e3, ff * 1e3,
                ratio, ratio >= 1.0 ? "met" : "MISSED");
  }
  if (const double all = reporter.Seconds("qorv/all"); all > 0)
    std::printf("  all  %8.2f ms  budget 200 ms  %s\n", all * 1e3, all <= 0.2 ? "met" : "MISSED");
  // Frames per second is the reciprocal of the time per frame: 0.0025 s gives 400.
  if (const double read = reporter.Seconds("qorv/read_uyvy"); read > 0)
    std::printf("  UYVY reading %6.0f frames/s  goal >= 300  %s\n", 1.0 / read, 1.0 / read >= 300 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, int> modes[] = {
      {"none", kStatNone}, {"psnr", kStatPsnr}, {"nqi", kStatNqi}, {"vqm", kStatVqm}, {"all", kStatAll}};
  // The names built here must match the strings PrintGoals looks up.
  for (const auto& [name, mode] : modes)
    benchmark::RegisterBenchmark((std::string("qorv/") + name).c_str(), Statistics, mode)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ffmpeg/psnr", FfmpegFilter, "psnr")->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("qorv/read_uyvy", ReadUyvy)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  // The reporter has to see the runs before PrintGoals can ask it for their times.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintGoals(reporter);
  benchmark::Shutdown();
  return 0;
}
