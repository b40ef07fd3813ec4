// The two conversion kernels the players draw with, against libswscale
// doing the same conversion (YUV420P and UYVY422 to BGR0, nearest chroma,
// one thread) on the same pictures, in the same run. Prints the ratios at
// the end.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "yuv2rgb/yuv2rgb.h"

namespace {

// yuv420 holds the Y, U and V planes back to back at 1.5 bytes a pixel, uyvy takes 2 bytes a pixel
// and rgb 4. Both converters write into the same rgb buffer.
struct Picture {
  int width, height;
  std::vector<uint8_t> yuv420, uyvy, rgb;
};

// Smooth content with texture, as a decoded picture has.
const Picture& TestPicture(int width, int height) {
  // Map nodes never move, so a returned reference stays valid when another size is added.
  static std::map<std::pair<int, int>, Picture> pictures;
  auto [it, inserted] = pictures.try_emplace({width, height});
  Picture& p = it->second;
  if (inserted) {
    // The fixed seed gives the same pixels in every run.
    std::mt19937 rng(7);
    p.width = width, p.height = height;
    const size_t pixels = static_cast<size_t>(width) * height;
    p.yuv420.resize(pixels * 3 / 2);
    p.uyvy.resize(pixels * 2);
    p.rgb.resize(pixels * 4);
    // The sum peaks at 219 + 19 = 238, so the cast to a byte loses nothing.
    for (size_t i = 0; i < p.yuv420.size(); ++i) p.yuv420[i] = static_cast<uint8_t>((i * 7 / 5) % 220 + rng() % 20);
    for (size_t i = 0; i < p.uyvy.size(); ++i) p.uyvy[i] = static_cast<uint8_t>((i * 3 / 7) % 220 + rng() % 20);
  }
  return p;
}

void Ours(benchmark::State& state, bool uyvy) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Picture& p = const_cast<Picture&>(TestPicture(w, h));
  const uint8_t* y = p.yuv420.data();
  // For 720x576, U starts at byte 414720 and V a quarter of that further on, at 518400.
  const uint8_t* u = y + w * h;
  const uint8_t* v = u + w * h / 4;
  for (auto _ : state) {
    if (uyvy) UyvyToRgb32(p.uyvy.data(), p.rgb.data(), nullptr, nullptr, w, h, 0, 0);
    else Yv12ToRgb32(y, p.rgb.data(), v, u, w, h, w * 4, w, 0);
    // Makes the compiler treat the written pixels as observed, so the stores can't be optimised
    // away.
    benchmark::ClobberMemory();
  }
}

void Swscale(benchmark::State& state, bool uyvy) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Picture& p = const_cast<Picture&>(TestPicture(w, h));
  // Created before the timed loop, so the setup cost stays out of the measurement.
  SwsContext* sws = sws_getContext(w, h, uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR0,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws) {
    state.SkipWithError("libswscale refused the conversion");
    return;
  }
  const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
  // BT.601 on both sides, limited-range input to full-range output, with neutral brightness,
  // contrast and saturation (1 << 16 is 1.0 in 16.16 fixed point).
  sws_setColorspaceDetails(sws, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
  const uint8_t* y = p.yuv420.data();
  // UYVY is packed, so only the first plane and stride matter for it.
  const uint8_t* planes[3] = {uyvy ? p.uyvy.data() : y, y + w * h, y + w * h + w * h / 4};
  const int strides[3] = {uyvy ? 2 * w : w, w / 2, w / 2};
  uint8_t* dst[4] = {p.rgb.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {4 * w, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(sws, planes, strides, 0, h, dst, dstStride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(sws);
}

// The arguments become the "/720/576" suffix of the benchmark name, which PrintRatios looks up;
// change the sizes in both places.
void Sizes(benchmark::internal::Benchmark* b) { b->Args({720, 576})->Args({1920, 1080})->Unit(benchmark::kMillisecond); }

BENCHMARK_CAPTURE(Ours, Yv12ToRgb32, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Swscale, Yv12ToRgb32, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, UyvyToRgb32, true)->Apply(Sizes);
BENCHMARK_CAPTURE(Swscale, UyvyToRgb32, true)->Apply(Sizes);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Dividing by the unit's multiplier turns the reported time into seconds: 4 ms / 1000 = 0.004.
    // Failed runs and aggregates are left out.
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nPer picture, one core (goal: libswscale time / ours >= 1.00):\n");
    for (const char* kernel : {"Yv12ToRgb32", "UyvyToRgb32"})
      for (const char* size : {"720/576", "1920/1080"}) {
        const auto ours = seconds_.find(std::string("Ours/") + kernel + "/" + size);
        const auto sws = seconds_.find(std::string("Swscale/") + kernel + "/" + size);
        // A benchmark that was filtered out or skipped has no entry, so its pair prints no ratio.
        if (ours == seconds_.end() || sws == seconds_.end()) continue;
        // Above 1 means ours is faster: 6 ms against 4 ms gives 1.50.
        const double ratio = sws->second / ours->second;
        std::printf("  %-12s %-9s ours %7.3f ms  libswscale %7.3f ms  ratio %5.2f  %s\n", kernel, size,
                    ours->second * 1e3, sws->second * 1e3, ratio, ratio >= 1.0 ? "met" : "MISSED");
      }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must follow the run, since ReportRuns fills the times.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
