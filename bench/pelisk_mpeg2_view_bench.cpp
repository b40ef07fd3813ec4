// Pelisk's MPEG-2 view on a 1920 × 1088 frame picture (8,160 macroblocks):
// a P picture of an interlaced 1080-line stream ffmpeg makes for the run
// (field and frame prediction mixed), walked by the decoder's macroblock
// walker into the decoder's record. One core, drawing with the overlay
// canvas over a back buffer in both arrangements (rows, and solid fields):
// the fetch and copy, each overlay, the header-tree refresh and the
// statistics, against their budgets and against libavcodec decoding a
// picture of the same stream in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/budget_lines.h"
#include "bench/offscreen_bench_main.h"
#include "bench/spawned.h"
#include "mainprog/backend/qt/qt_overlay_canvas.h"
#include "mainprog/views/mpeg2/tests/mpeg2_view_harness.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;
using namespace mpeg2_records;

// Encodes a short stream once, fills a decoder's record from its first P picture and times the
// view's work on that record. Stream and Held keep their results in function statics, so encoding
// and parsing happen on first use, ahead of the timed loops. Each view benchmark builds its own
// Rig outside its loop and skips with an error when no P picture was found. RegisterAll names the
// benchmarks and PrintBudgets looks the results up by those names, so the two must change
// together. The count below sets the stream's length and also divides a whole decode into
// pictures.
constexpr int kPictures = 12;

// Returns an empty vector when ffmpeg fails; no picture is then found, Held().ok stays false and
// the view benchmarks report an error. The interlaced flags let the encoder choose field or frame
// coding per macroblock, and the process id in the name keeps two runs from writing to one file.
std::vector<uint8_t> MakeStream() {
  const fs::path file = fs::temp_directory_path() / ("pelisk_mpeg2_view_bench_" + std::to_string(getpid()) + ".m2v");
  const spawned::Result made = spawned::Run(
      {"ffmpeg", "-v", "fatal", "-nostdin", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
       std::to_string(kPictures), "-c:v", "mpeg2video", "-b:v", "15M", "-g", "12", "-bf", "2", "-flags",
       "+ilme+ildct", "-top", "1", "-pix_fmt", "yuv420p", "-f", "mpeg2video", "-y", file.string()},
      true);
  std::vector<uint8_t> stream;
  if (made.status == 0) stream = test_support::ReadFileBytes(file.string());
  fs::remove(file);
  return stream;
}

const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> stream = MakeStream();
  return stream;
}

// The first P picture, as the decoder holds its record.
struct HeldPicture {
  // In macroblocks: 1920 / 16 = 120, and 1080 / 16 = 67.5, which coding rounds up to 68 rows.
  mpeg2_view_test::BuiltPicture picture{120, 68};
  bool ok = false;

  HeldPicture() {
    const std::vector<uint8_t>& stream = Stream();
    for (const ostrevin_test::CodedPicture& p : ostrevin_test::SplitCodedPictures(stream)) {
      // Type 2 is a P picture. The size test matters because the walker gets a bare pointer to an
      // array made for 120 × 68 macroblocks; a larger picture would not fit.
      if (p.params.picture_coding_type != 2 || p.params.width_mbs != 120 || p.params.height_mbs != 68) continue;
      ostrevin::WalkMpeg2Picture(p.params, stream.data() + p.begin, p.end - p.begin, picture.mbs.data());
      // The walker is handed just the macroblock array, so the header fields are set by hand. The
      // height is the 1,080 lines shown, not the 1,088 that the 68 rows cover.
      picture.info.picture_header.picture_coding_type = 2;
      picture.info.sequence_header.horizontal_size_value = 1920;
      picture.info.sequence_header.vertical_size_value = 1080;
      picture.info.gop_header_present = 1;
      picture.info.sequence_header.load_intra_quantiser_matrix = 1;
      ok = true;
      break;
    }
  }
};

HeldPicture& Held() {
  static HeldPicture held;
  return held;
}

struct Rig {
  mpeg2_view_test::ViewRig view;
  // Four bytes a pixel, 8,355,840 in all; Overlay gives the canvas the matching row length of
  // 7,680 bytes.
  std::vector<uint8_t> bits = std::vector<uint8_t>(size_t(1920) * 1088 * 4, 0x40);
  QtOverlayCanvas canvas;

  explicit Rig(int interlaceView) {
    view.Settings([&](AppSettings& s) {
      s.m_eInterlaceView = interlaceView;
      // The overlay switches are turned on because AllSix calls DrawOverlays, which takes no list
      // of what to draw.
      s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = s.m_bMbSizeVisible = s.m_bMbSliceBndVisible = 1;
      s.m_bMbTypesVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = 1;
    });
    view.Show(Held().picture);
  }
};

void Fetch(benchmark::State& state) {
  if (!Held().ok) return state.SkipWithError("no P picture in the stream");
  Rig rig(0);
  for (auto _ : state) benchmark::DoNotOptimize(rig.view.view.FetchPictureData());
}

void Overlay(benchmark::State& state, int interlaceView, const std::function<HRESULT(Mpeg2View&, OverlayCanvas&)>& draw) {
  if (!Held().ok) return state.SkipWithError("no P picture in the stream");
  Rig rig(interlaceView);
  // Begin and End stay inside the loop, so the canvas's work at both ends of a picture counts
  // towards the overlay. The buffer is not cleared between rounds: each draws over the last one.
  // ClobberMemory makes the compiler treat the pixels as read, so the writes are kept.
  for (auto _ : state) {
    OverlayCanvas& dc = rig.canvas.Begin(rig.bits.data(), 1920 * 4, 1920, 1088);
    benchmark::DoNotOptimize(draw(rig.view.view, dc));
    rig.canvas.End();
    benchmark::ClobberMemory();
  }
}

void HeaderTree(benchmark::State& state) {
  if (!Held().ok) return state.SkipWithError("no P picture in the stream");
  Rig rig(0);
  HeaderTreeTarget tree(0, 1);
  // The first fill happens before the clock starts, so the loop times refreshing a tree that has
  // been filled once.
  rig.view.view.FillHeadersTree(&tree);
  for (auto _ : state) benchmark::DoNotOptimize(rig.view.view.FillHeadersTree(&tree));
}

void Statistics(benchmark::State& state) {
  if (!Held().ok) return state.SkipWithError("no P picture in the stream");
  Rig rig(0);
  for (auto _ : state) {
    FrameStatistics stats;
    benchmark::DoNotOptimize(rig.view.view.GetStatistics(&stats));
  }
}

// libavcodec decoding the whole stream; per picture in the summary.
void LavcDecode(benchmark::State& state) {
  const std::vector<uint8_t>& stream = Stream();
  test_support::LavcOptions options;
  // Vectors and quantisers are not asked for, and the callback drops each picture, so that the
  // reference stays close to plain decoding.
  options.vectors = options.qp = false;
  for (auto _ : state)
    test_support::LavcDecodeElementaryStream(stream.data(), stream.size(), AV_CODEC_ID_MPEG2VIDEO, options,
                                             [](const AVFrame&) {});
}

using Draw = std::function<HRESULT(Mpeg2View&, OverlayCanvas&)>;
// The names become the second half of the benchmark names, and PrintBudgets compares them with
// "AllSix" to choose a budget.
const std::pair<const char*, Draw> kOverlays[] = {
    {"Quantiser", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawQuantiser(c, false); }},
    {"QuantiserNumbers", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawQuantiser(c, true); }},
    {"Sizes", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawMbSizes(c); }},
    {"SliceBoundaries", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawSliceBoundaries(c); }},
    {"Types", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawMbTypes(c); }},
    {"Partitions", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawPartitions(c); }},
    {"Vectors", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawMotionVectors(c); }},
    {"AllSix", [](Mpeg2View& v, OverlayCanvas& c) { return v.DrawOverlays(c); }},
};

void RegisterAll() {
  benchmark::RegisterBenchmark("Fetch", Fetch)->Unit(benchmark::kMillisecond);
  // Eight overlays in two arrangements make 16 benchmarks, such as "Rows/Types" for view 0 and
  // "Solid/Types" for view 1. The lambda copies draw, as it runs after this loop has ended.
  for (int view = 0; view < 2; ++view)
    for (const auto& [name, draw] : kOverlays)
      benchmark::RegisterBenchmark((std::string(view ? "Solid/" : "Rows/") + name).c_str(),
                                   [view, draw = draw](benchmark::State& s) { Overlay(s, view, draw); })
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HeaderTree", HeaderTree)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Statistics", Statistics)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LavcDecode", LavcDecode)->Unit(benchmark::kMillisecond);
}

void PrintBudgets(const SecondsReporter& r) {
  // One iteration decodes the whole stream, hence the division: 0.060 s would be 60 ms, or 5 ms
  // for each of 12 pictures.
  const double decode = r.Seconds("LavcDecode") * 1e3 / kPictures;
  const double decodeCpu = r.CpuSeconds("LavcDecode") * 1e3 / kPictures;
  std::printf("\nPer 1920x1088 picture, one core (libavcodec decodes one in %.3f ms, %.3f ms of processor):\n",
              decode, decodeCpu);
  auto line = [&](const std::string& name, const std::string& what, double budget) {
    PrintBudgetLine(r, {name, what, budget}, decode, decodeCpu, 24);
  };
  line("Fetch", "fetch and copy", 0.5);
  // A single overlay may take 5 ms, all six together 30 ms.
  for (const char* view : {"Rows", "Solid"})
    for (const auto& [name, draw] : kOverlays)
      line(std::string(view) + "/" + name, std::string(view) + " " + name,
           std::string(name) == "AllSix" ? 30.0 : 5.0);
  line("HeaderTree", "header-tree refresh", 1.0);
  line("Statistics", "statistics", 0.5);
}

}  // namespace

// RegisterAll is passed along because nothing here registers itself through the BENCHMARK macros.
int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv, RegisterAll, PrintBudgets); }
