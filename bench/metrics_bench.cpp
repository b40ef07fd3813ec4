// Each metric plug-in's Compute on one 1080p 4:2:0 picture pair, against
// FFmpeg's psnr, ssim and msad filters measuring the same pair through
// libavfilter on one thread, in the same run. Prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/picture_pair.h"
#include "metrics/common/quality_metric.h"
#include "platform/com/module_loader.h"

namespace {

using namespace picture_pair;

void ComputeWithPlugin(benchmark::State& state, const char* metric) {
  const std::string path = std::string(METRIC_PLUGIN_DIR) + "/metric_" + metric + ".so";
  HMODULE module = CoLoadLibrary(path);
  auto get = module ? reinterpret_cast<GetMetricInterfaceFunction>(GetProcAddress(module, "GetMetricInterface")) : nullptr;
  void* object = nullptr;
  if (!get || get(&object) != S_OK) {
    state.SkipWithError(("cannot load " + path).c_str());
    return;
  }
  auto* m = static_cast<IQualityMetric*>(object);
  const Pair& p = TestPair();
  PlaneLayout planes;
  if (!planes.Set(PlaneLayout::kYv12, kWidth, kHeight)) {
    state.SkipWithError("cannot lay out the planes");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    MetricRegion region{0, 0, 0, kWidth, kHeight};
    PlaneLayout layout = planes;
    m->Compute(&region, const_cast<BYTE*>(p.a.data()), const_cast<BYTE*>(p.b.data()), &layout, 0, n++);
    float cur[6];
    m->GetValues(&cur[0], &cur[1], &cur[2], &cur[3], &cur[4], &cur[5]);
    benchmark::DoNotOptimize(cur);
  }
  m->Release();
  CoFreeLibrary(module);
}

// Which FFmpeg filter each plug-in is compared with, and the goal.
struct Comparison {
  const char* metric;
  const char* filter;  // nullptr: an absolute budget instead
  double goal;         // FFmpeg time / ours at least this, or ours at most this many ms
};
const Comparison kComparisons[] = {
    {"psnr", "psnr", 2.0}, {"apsnr", "psnr", 2.0}, {"mse", "psnr", 2.0}, {"msad", "msad", 2.0},
    {"delta", "msad", 2.0}, {"ssim", "ssim", 0.25}, {"uqi", nullptr, 100.0}, {"vqm", nullptr, 30.0},
};

// Prints how each plug-in compares with its FFmpeg filter or budget.
void PrintRatios(const SecondsReporter& reporter) {
  std::printf("\nPer 1080p 4:2:0 pair, one core:\n");
  for (const Comparison& c : kComparisons) {
    const double ours = reporter.Seconds(std::string("plugin/") + c.metric);
    if (ours == 0) continue;
    const double ms = ours * 1e3;
    if (!c.filter) {
      std::printf("  %-6s %8.2f ms                      budget %5.0f ms  %s\n", c.metric, ms, c.goal,
                  ms <= c.goal ? "met" : "MISSED");
      continue;
    }
    const double ff = reporter.Seconds(std::string("ffmpeg/") + c.filter);
    if (ff == 0) continue;
    const double ratio = ff / ours;
    std::printf("  %-6s %8.2f ms  ffmpeg %-5s %8.2f ms  speed ratio %5.2f (goal >= %.2f)  %s\n", c.metric, ms, c.filter,
                ff * 1e3, ratio, c.goal, ratio >= c.goal ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Comparison& c : kComparisons)
    benchmark::RegisterBenchmark((std::string("plugin/") + c.metric).c_str(), ComputeWithPlugin, c.metric)
        ->Unit(benchmark::kMillisecond);
  for (const char* filter : {"psnr", "msad", "ssim"})
    benchmark::RegisterBenchmark((std::string("ffmpeg/") + filter).c_str(), FfmpegFilter, filter)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
