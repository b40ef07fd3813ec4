// The raw player's statistics on one 1080p 4:2:0 pair in each mode, against
// FFmpeg's psnr filter measuring the same pair through libavfilter on one
// thread, and reading 1080p UYVY frames from a warm file. Prints the goals.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "rawplayer/model/picture_file.h"
#include "rawplayer/model/statistics.h"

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
    if (!p.layout.Set(PlaneLayout::kIyuv, kWidth, kHeight)) std::abort();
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

void Statistics(benchmark::State& state, int mode) {
  const Pair& p = TestPair();
  CStatistics stats;
  stats.SetMode(mode);
  stats.region = {MetricRegion::kWhole, 0, 0, kWidth, kHeight};
  int n = 0;
  for (auto _ : state) {
    stats.ProcessFrame(p.b.data(), p.a.data(), p.layout, n++);
    benchmark::DoNotOptimize(stats.Values(kStatPsnr)->curY);
  }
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

// FFmpeg's psnr filter measuring the pair, one pair per iteration.
void FfmpegPsnr(benchmark::State& state) {
  AVFilterGraph* graph = avfilter_graph_alloc();
  graph->nb_threads = 1;
  char args[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", kWidth, kHeight,
                AV_PIX_FMT_YUV420P);
  AVFilterContext *src0 = nullptr, *src1 = nullptr, *filter = nullptr, *sink = nullptr;
  bool ok = avfilter_graph_create_filter(&src0, avfilter_get_by_name("buffer"), "main", args, nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&src1, avfilter_get_by_name("buffer"), "ref", args, nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&filter, avfilter_get_by_name("psnr"), "metric", nullptr, nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
            avfilter_link(src0, 0, filter, 0) >= 0 && avfilter_link(src1, 0, filter, 1) >= 0 &&
            avfilter_link(filter, 0, sink, 0) >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
  if (!ok) {
    state.SkipWithError("cannot build the filter graph");
    avfilter_graph_free(&graph);
    return;
  }
  const Pair& p = TestPair();
  AVFrame* a = MakeFrame(p.b);
  AVFrame* b = MakeFrame(p.a);
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    a->pts = b->pts = pts++;
    if (av_buffersrc_add_frame_flags(src0, a, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av_buffersrc_add_frame_flags(src1, b, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      state.SkipWithError("the filter refused a frame");
      break;
    }
    if (av_buffersink_get_frame(sink, out) >= 0) av_frame_unref(out);
  }
  av_frame_free(&out);
  av_frame_free(&a);
  av_frame_free(&b);
  avfilter_graph_free(&graph);
}

// Frames of a 1080p UYVY file read in turn; the file is read once before
// timing so the cache is warm.
void ReadUyvy(benchmark::State& state) {
  constexpr int kFrames = 8;
  const size_t frameBytes = size_t{kWidth} * kHeight * 2;
  char path[] = "/tmp/qorv_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("cannot create the file");
    return;
  }
  ::close(fd);
  {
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
    file.ReadFrame(n++ % kFrames, picture.data());
    benchmark::DoNotOptimize(picture.data());
  }
  ::unlink(path);
}

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintGoals() const {
    std::printf("\nPer 1080p pair or frame, one core:\n");
    const auto psnr = seconds_.find("qorv/psnr"), ff = seconds_.find("ffmpeg/psnr");
    if (psnr != seconds_.end() && ff != seconds_.end()) {
      const double ratio = ff->second / psnr->second;
      std::printf("  psnr %8.2f ms  ffmpeg psnr %8.2f ms  speed ratio %5.2f (goal >= 1.00)  %s\n",
                  psnr->second * 1e3, ff->second * 1e3, ratio, ratio >= 1.0 ? "met" : "MISSED");
    }
    if (const auto all = seconds_.find("qorv/all"); all != seconds_.end())
      std::printf("  all  %8.2f ms  budget 200 ms  %s\n", all->second * 1e3, all->second <= 0.2 ? "met" : "MISSED");
    if (const auto read = seconds_.find("qorv/read_uyvy"); read != seconds_.end())
      std::printf("  UYVY reading %6.0f frames/s  goal >= 300  %s\n", 1.0 / read->second,
                  1.0 / read->second >= 300 ? "met" : "MISSED");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, int> modes[] = {
      {"none", kStatNone}, {"psnr", kStatPsnr}, {"nqi", kStatNqi}, {"vqm", kStatVqm}, {"all", kStatAll}};
  for (const auto& [name, mode] : modes)
    benchmark::RegisterBenchmark((std::string("qorv/") + name).c_str(), Statistics, mode)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ffmpeg/psnr", FfmpegPsnr)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("qorv/read_uyvy", ReadUyvy)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintGoals();
  benchmark::Shutdown();
  return 0;
}
