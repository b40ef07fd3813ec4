// Each metric plug-in's Compute on one 1080p 4:2:0 picture pair, against
// FFmpeg's psnr, ssim and msad filters measuring the same pair through
// libavfilter on one thread, in the same run. Prints the ratios at the end.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "metrics/common/quality_metric.h"
#include "platform/com/module_loader.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Pair {
  PlaneLayout layout;
  std::vector<uint8_t> a, b;
};

// Smooth picture content with texture, and a copy with coding-like noise.
const Pair& TestPair() {
  static const Pair pair = [] {
    Pair p;
    if (!p.layout.Set(PlaneLayout::kYv12, kWidth, kHeight)) std::abort();
    const size_t size = static_cast<size_t>(kWidth) * kHeight * 3 / 2;
    p.a.resize(size);
    p.b.resize(size);
    std::mt19937 rng(7);
    for (size_t i = 0; i < size; ++i) {
      const size_t x = i % kWidth, y = i / kWidth;
      const int v = static_cast<int>((x / 3 + y / 2) % 220) + static_cast<int>(rng() % 24);
      p.a[i] = static_cast<uint8_t>(v);
      p.b[i] = static_cast<uint8_t>(std::clamp(v + static_cast<int>(rng() % 7) - 3, 0, 255));
    }
    return p;
  }();
  return pair;
}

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
  int n = 0;
  for (auto _ : state) {
    MetricRegion region{0, 0, 0, kWidth, kHeight};
    PlaneLayout layout = p.layout;
    m->Compute(&region, const_cast<BYTE*>(p.a.data()), const_cast<BYTE*>(p.b.data()), &layout, 0, n++);
    float cur[6];
    m->GetValues(&cur[0], &cur[1], &cur[2], &cur[3], &cur[4], &cur[5]);
    benchmark::DoNotOptimize(cur);
  }
  m->Release();
  CoFreeLibrary(module);
}

AVFrame* MakeFrame(const std::vector<uint8_t>& bytes) {
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = kWidth;
  f->height = kHeight;
  av_frame_get_buffer(f, 32);
  const uint8_t* src = bytes.data();
  for (int p = 0; p < 3; ++p) {
    const int w = p ? kWidth / 2 : kWidth, h = p ? kHeight / 2 : kHeight;
    for (int y = 0; y < h; ++y, src += w) std::copy(src, src + w, f->data[p] + y * f->linesize[p]);
  }
  return f;
}

// FFmpeg's filter `name` measuring the pair, one frame pair per iteration.
void FfmpegFilter(benchmark::State& state, const char* name) {
  AVFilterGraph* graph = avfilter_graph_alloc();
  graph->nb_threads = 1;
  char args[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", kWidth, kHeight,
                AV_PIX_FMT_YUV420P);
  AVFilterContext *src0 = nullptr, *src1 = nullptr, *filter = nullptr, *sink = nullptr;
  bool ok = avfilter_graph_create_filter(&src0, avfilter_get_by_name("buffer"), "main", args, nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&src1, avfilter_get_by_name("buffer"), "ref", args, nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&filter, avfilter_get_by_name(name), "metric", nullptr, nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
            avfilter_link(src0, 0, filter, 0) >= 0 && avfilter_link(src1, 0, filter, 1) >= 0 &&
            avfilter_link(filter, 0, sink, 0) >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
  if (!ok) {
    state.SkipWithError("cannot build the filter graph");
    avfilter_graph_free(&graph);
    return;
  }
  const Pair& p = TestPair();
  AVFrame* a = MakeFrame(p.b);  // main: the distorted picture
  AVFrame* b = MakeFrame(p.a);
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0, outputs = 0;
  for (auto _ : state) {
    a->pts = b->pts = pts++;
    if (av_buffersrc_add_frame_flags(src0, a, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av_buffersrc_add_frame_flags(src1, b, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      state.SkipWithError("the filter refused a frame");
      break;
    }
    if (av_buffersink_get_frame(sink, out) >= 0) {
      ++outputs;
      av_frame_unref(out);
    }
  }
  // Each pair must have been measured, not queued.
  state.counters["pairs_out"] = static_cast<double>(outputs);
  av_frame_free(&out);
  av_frame_free(&a);
  av_frame_free(&b);
  avfilter_graph_free(&graph);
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

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nPer 1080p 4:2:0 pair, one core:\n");
    for (const Comparison& c : kComparisons) {
      const auto ours = seconds_.find(std::string("plugin/") + c.metric);
      if (ours == seconds_.end()) continue;
      const double ms = ours->second * 1e3;
      if (!c.filter) {
        std::printf("  %-6s %8.2f ms                      budget %5.0f ms  %s\n", c.metric, ms, c.goal,
                    ms <= c.goal ? "met" : "MISSED");
        continue;
      }
      const auto ff = seconds_.find(std::string("ffmpeg/") + c.filter);
      if (ff == seconds_.end()) continue;
      const double ratio = ff->second / ours->second;
      std::printf("  %-6s %8.2f ms  ffmpeg %-5s %8.2f ms  speed ratio %5.2f (goal >= %.2f)  %s\n", c.metric, ms, c.filter,
                  ff->second * 1e3, ratio, c.goal, ratio >= c.goal ? "met" : "MISSED");
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Comparison& c : kComparisons)
    benchmark::RegisterBenchmark((std::string("plugin/") + c.metric).c_str(), ComputeWithPlugin, c.metric)
        ->Unit(benchmark::kMillisecond);
  for (const char* filter : {"psnr", "msad", "ssim"})
    benchmark::RegisterBenchmark((std::string("ffmpeg/") + filter).c_str(), FfmpegFilter, filter)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
