// Pelisk's shell widgets at work: one chart paint of 640 bars with their
// stacked parts and all three bitrate lines, as each picture of a playback
// repaints it. There is no FFmpeg counterpart; the goals are absolute budgets.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <vector>

#include "bench/seconds_reporter.h"
#include "mainprog/shell/chart/chart_painter.h"

namespace {

// 10,000 pictures of varied sizes, statistics and averages; the cursor in
// the middle of the shown page.
class BenchStream : public ChartSource {
 public:
  BenchStream() {
    for (int32_t i = 0; i < 10'000; ++i) {
      FrameRecord r;
      r.index = r.number = i;
      r.type = i % 12 == 0 ? kFrameI : i % 3 == 0 ? kFrameP : kFrameB;
      r.size = 2000 + (i * 7919) % 60'000;
      r.stats.coefficientBits = r.size * 4;
      r.stats.mvBits = r.size;
      r.stats.intraPredBits = r.size / 2;
      r.runningAverage = 20'000 + (i * 31) % 5000;
      r.windowAverage = 15'000 + (i * 977) % 30'000;
      frames_.push_back(r);
    }
  }
  bool IsOpen() const override { return true; }
  int32_t FrameCount() const override { return static_cast<int32_t>(frames_.size()); }
  std::optional<FrameRecord> Frame(int32_t i) const override {
    if (i < 0 || i >= FrameCount()) return std::nullopt;
    return frames_[static_cast<size_t>(i)];
  }
  int32_t CurrentIndex() const override { return 5320; }
  uint32_t ChartMaximum() const override { return 62'000; }
  uint32_t LargestSize() const override { return 62'000; }
  int32_t AverageSize() const override { return 31'000; }

 private:
  std::vector<FrameRecord> frames_;
};

void ChartPaint(benchmark::State& state) {
  const BenchStream stream;
  AppSettings settings;
  settings.m_bCBTCoeffVisible = settings.m_bCBMVVisible = settings.m_bCBIPredVisible = 1;
  settings.m_bBRLinesAvgVisible = settings.m_bBRLinesCurVisible = settings.m_bBRLinesMomVisible = 1;
  const ChartPainter painter(stream, settings);
  // Zoom 4 shows 640 bars; parts are drawn up to zoom 2, so both are timed.
  const int zoom = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(painter.Paint(5000, zoom));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("chart/paint_640_bars", ChartPaint)->Arg(4)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("chart/paint_160_bars_with_parts", ChartPaint)->Arg(2)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SecondsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOne core:\n");
  const struct {
    const char* name;
    double budgetMs;
  } goals[] = {
      {"chart/paint_640_bars/4", 2},
      {"chart/paint_160_bars_with_parts/2", 2},
  };
  for (const auto& g : goals)
    if (const double s = reporter.Seconds(g.name); s > 0)
      std::printf("  %-36s %7.3f ms  budget %4.1f ms  %s\n", g.name, s * 1e3, g.budgetMs,
                  s * 1e3 <= g.budgetMs ? "met" : "MISSED");
  benchmark::Shutdown();
  return 0;
}
