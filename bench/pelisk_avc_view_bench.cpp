// Pelisk's H.264 view on a 1920 × 1080 picture (8,160 macroblocks) of
// es_h264_1080.264 as Caldrith records it, one core, drawing with the
// overlay canvas over a back buffer: the fetch (copy and display map), each
// overlay, all seven together and the statistics, against their budgets
// and against libavcodec decoding a picture of the same stream in the same
// run. Prints the budgets and ratios at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/budget_lines.h"
#include "bench/offscreen_bench_main.h"
#include "mainprog/backend/qt/qt_overlay_canvas.h"
#include "mainprog/views/avc/tests/view/avc_view_harness.h"
#include "outside/caldrith/tests/record_capture.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace avc_records;

// Times the drawing and fetching work of an H.264 view on a single recorded picture, with a full
// libavcodec decode of the same stream as the yardstick. Held() builds that picture once, and each
// Rig hands it to its own view and fetches it before timing starts, so the drawing and statistics
// benchmarks begin with the data in place. The registered functions produce times under their
// names, and PrintBudgets looks those names up again to print each line against its budget and the
// decode time.
const char* const kFile = "es_h264_1080.264";

// The last P picture of the stream, held as a decoder would hold it.
struct HeldPicture {
  // The info record points into copy and slices, so both vectors must keep their storage for as
  // long as info is in use.
  outside_test::AvcRecordCopy copy;
  std::vector<AvcSliceInfo> slices;
  std::unique_ptr<AvcPictureInfo> info = std::make_unique<AvcPictureInfo>();

  HeldPicture() {
    std::vector<outside_test::AvcRecordCopy> all = outside_test::AvcRecordsOf(kFile);
    if (all.empty()) return;
    // Only the last record is kept; the others are freed when the constructor returns.
    copy = std::move(all.back());
    // Sized once before any address is taken, since a later growth would leave the next pointers
    // dangling.
    slices.resize(copy.slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      slices[i].record = copy.slices[i];
      // Links the slices in stream order with null ending the chain: three slices give 0 to 1 to 2
      // to null.
      slices[i].next = i + 1 < slices.size() ? &slices[i + 1] : nullptr;
    }
    info->sps = copy.sps.data();
    info->pps = copy.pps.data();
    // An empty vector's data() need not be null, so a picture without slices gets an explicit null
    // head.
    info->slices = slices.empty() ? nullptr : slices.data();
    info->available = copy.available;
    info->interlace = copy.interlace;
    info->width_mbs = copy.width;
    info->height_mbs = copy.height;
    info->mbs = copy.mbs.data();
    // Caldrith gives no bit counts yet and the size overlay would draw
    // nothing: sizes that follow the quantiser stand in, here only.
    info->available |= kAvcHasMbBits;
    // Falls as the quantiser rises and stays positive up to 51: qp 0 gives 2080 bits, 26 gives
    // 1040 and 51 gives 40. It writes to the storage info->mbs already points at, so the view sees
    // these sizes.
    for (AvcMbInfo& mb : copy.mbs) mb.size_bits = 40 * (52 - mb.qp);
  }
};

// Built at the first call and shared by every Rig. The benchmark library may enter a function
// several times to settle its iteration count, and the stream is still recorded just once.
HeldPicture& Held() {
  static HeldPicture held;
  return held;
}

struct Rig {
  avc_view_test::ViewRig view;
  // Four bytes a pixel, 1088 rows instead of 1080 because macroblocks are 16 high: 120 by 68 of
  // them make the 8,160.
  std::vector<uint8_t> bits = std::vector<uint8_t>(size_t(1920) * 1088 * 4, 0x40);
  QtOverlayCanvas canvas;

  Rig() {
    // Passes a plain pointer; the static picture keeps ownership and outlives each Rig.
    view.decoder->Give(Held().info.get());
    view.view.FetchPictureData();
  }
};

void Fetch(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) benchmark::DoNotOptimize(rig.view.view.FetchPictureData());
}

// Every overlay runs under the same settings, with all switches on, and draw picks what is drawn.
// Setup stays outside the timed loop.
void Overlay(benchmark::State& state, const std::function<HRESULT(AvcView&, OverlayCanvas&)>& draw) {
  Rig rig;
  rig.view.Settings([](AppSettings& s) {
    s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 1;
    s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = s.m_bFirstRefIDVisible = 1;
  });
  for (auto _ : state) {
    // Begin and End are inside the loop, so their cost counts towards each overlay's time. The
    // buffer is not cleared between rounds.
    OverlayCanvas& dc = rig.canvas.Begin(rig.bits.data(), 1920 * 4, 1920, 1088);
    benchmark::DoNotOptimize(draw(rig.view.view, dc));
    rig.canvas.End();
    benchmark::ClobberMemory();
  }
}

void Statistics(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    // A new object each round, so no round starts from the figures of the one before.
    FrameStatistics stats;
    benchmark::DoNotOptimize(rig.view.view.GetStatistics(&stats));
  }
}

// libavcodec decoding the whole stream; per picture in the summary.
void LavcDecode(benchmark::State& state) {
  // Read before the loop, so file access is not part of the decode time.
  const std::vector<uint8_t> stream = test_support::ReadTestData(kFile);
  test_support::LavcOptions options;
  options.vectors = options.qp = false;
  int pictures = 0;
  for (auto _ : state) {
    // Reset each round so that the counter reports the pictures of one pass, not of all rounds
    // together.
    pictures = 0;
    test_support::LavcDecodeElementaryStream(stream.data(), stream.size(), AV_CODEC_ID_H264, options,
                                             [&](const AVFrame&) { ++pictures; });
  }
  state.counters["pictures"] = pictures;
}

BENCHMARK(Fetch)->Unit(benchmark::kMillisecond);
// The capture name becomes the part after the slash, here "Overlay/Quantiser". PrintBudgets finds
// its results by these strings, so a rename has to be made in both places.
BENCHMARK_CAPTURE(Overlay, Quantiser, [](AvcView& v, OverlayCanvas& c) { return v.DrawQuantiser(c, false); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, QuantiserNumbers, [](AvcView& v, OverlayCanvas& c) { return v.DrawQuantiser(c, true); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, Sizes, [](AvcView& v, OverlayCanvas& c) { return v.DrawMbSizes(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, SliceBoundaries, [](AvcView& v, OverlayCanvas& c) { return v.DrawSliceBoundaries(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, Types, [](AvcView& v, OverlayCanvas& c) { return v.DrawMbTypes(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, Partitions, [](AvcView& v, OverlayCanvas& c) { return v.DrawPartitions(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, Vectors, [](AvcView& v, OverlayCanvas& c) { return v.DrawMotionVectors(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, References, [](AvcView& v, OverlayCanvas& c) { return v.DrawFirstRefIds(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Overlay, AllSeven, [](AvcView& v, OverlayCanvas& c) { return v.DrawOverlays(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(LavcDecode)->Unit(benchmark::kMillisecond);

void PrintBudgets(const SecondsReporter& r) {
  // One round decodes the whole stream, so its time is divided by the picture count: 50 ms would
  // give 10 ms a picture. The divisor is fixed and has to agree with the "pictures" counter if the
  // stream is replaced.
  const double decode = r.Seconds("LavcDecode") * 1e3 / 5;
  const double decodeCpu = r.CpuSeconds("LavcDecode") * 1e3 / 5;
  std::printf("\nPer 1920x1080 picture of %s, one core (libavcodec decodes one in %.3f ms, %.3f ms of processor):\n",
              kFile, decode, decodeCpu);
  // Budgets are in milliseconds. All seven overlays together get 25, less than the 35 their single
  // budgets add up to.
  const BudgetLine lines[] = {
      {"Fetch", "fetch, copy and map", 1.0},
      {"Overlay/Quantiser", "quantiser", 5.0},
      {"Overlay/QuantiserNumbers", "quantiser with numbers", 8.0},
      {"Overlay/Sizes", "macroblock sizes", 5.0},
      {"Overlay/SliceBoundaries", "slice boundaries", 5.0},
      {"Overlay/Types", "macroblock types", 5.0},
      {"Overlay/Partitions", "partitions", 5.0},
      {"Overlay/Vectors", "motion vectors", 5.0},
      {"Overlay/References", "first reference indices", 5.0},
      {"Overlay/AllSeven", "all seven overlays", 25.0},
      {"Statistics", "statistics", 0.5},
  };
  for (const BudgetLine& l : lines) PrintBudgetLine(r, l, decode, decodeCpu);
}

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv, nullptr, PrintBudgets); }
