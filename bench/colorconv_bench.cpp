// The decoder's colour converter on one 720×576 and one 1920×1080 4:2:0
// picture into each output type (level Sse2, aligned job), against
// libswscale's unscaled conversion of the same picture (SWS_POINT, one
// thread), and the planar copy against three memcpy calls, in the same run.
// The two deinterlacers on the 1080p picture into UYVY, YV12 and RGB32
// against the progressive conversion of the same type, with FFmpeg's yadif
// filter on the same picture for scale. Prints the ratios at the end.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"

namespace {

// Buffers come from std::aligned_alloc, so they must go back through std::free; the default
// deleter of unique_ptr would call delete on them.
struct AlignedFree {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, AlignedFree>;

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
// whole 64-byte blocks: 100 bytes become (100 + 63) / 64 * 64 = 128.
Buffer Allocate(size_t size) { return Buffer(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64))); }

// One 4:2:0 picture without row padding: the luma stride is width, and both chroma planes are
// width / 2 by height / 2. The benchmarks below derive their strides from this.
struct Picture {
  int width, height;
  Buffer y, u, v;
};

// Smooth content with noise, as a decoded picture has.
const Picture& TestPicture(int width, int height) {
  // Pictures are built once and shared by the benchmarks of one size. The key is the width alone,
  // so two sizes with the same width would get the same picture. Map nodes do not move, so
  // returned references stay valid when another size is added.
  static std::map<int, Picture> pictures;
  auto it = pictures.find(width);
  if (it != pictures.end()) return it->second;
  Picture p{width, height, Allocate(static_cast<size_t>(width) * height),
            Allocate(static_cast<size_t>(width / 2) * (height / 2)), Allocate(static_cast<size_t>(width / 2) * (height / 2))};
  // The fixed seed gives the same noise in every run, so timings of different runs are for the
  // same content.
  std::mt19937 rng(5);
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < width; ++x) p.y.get()[r * width + x] = static_cast<uint8_t>(16 + (x + r) % 200 + rng() % 16);
  // The sums stay inside a byte, so the casts lose nothing: luma reaches 16 + 199 + 15 = 230, U
  // runs from 64 to 64 + 127 + 7 = 198 and V from 192 - 127 = 65 to 192 + 7 = 199.
  for (int i = 0; i < width / 2 * (height / 2); ++i) {
    p.u.get()[i] = static_cast<uint8_t>(64 + (i / 7) % 128 + rng() % 8);
    p.v.get()[i] = static_cast<uint8_t>(192 - (i / 5) % 128 + rng() % 8);
  }
  return pictures.emplace(width, std::move(p)).first->second;
}

// One output type with its libswscale counterpart. The name becomes part of the benchmark names,
// by which PrintRatios finds the times again. For the planar types bytesPerPixel is that of the
// luma plane only.
struct Output {
  const char* name;
  ConverterOutputType type;
  AVPixelFormat sws;
  int bytesPerPixel;
};

const Output kOutputs[] = {
    {"uyvy", ConverterOutputType::Uyvy, AV_PIX_FMT_UYVY422, 2},
    {"yuy2", ConverterOutputType::Yuy2, AV_PIX_FMT_YUYV422, 2},
    {"yv12", ConverterOutputType::Yv12, AV_PIX_FMT_YUV420P, 1},
    {"i420", ConverterOutputType::I420, AV_PIX_FMT_YUV420P, 1},
    {"rgb32", ConverterOutputType::Rgb32, AV_PIX_FMT_BGRA, 4},
    {"rgb24", ConverterOutputType::Rgb24, AV_PIX_FMT_BGR24, 3},
    {"rgb565", ConverterOutputType::Rgb565, AV_PIX_FMT_RGB565LE, 2},
    {"rgb555", ConverterOutputType::Rgb555, AV_PIX_FMT_RGB555LE, 2},
};

bool IsPlanar(ConverterOutputType t) { return t == ConverterOutputType::Yv12 || t == ConverterOutputType::I420; }

// Planar output is luma plus two quarter-size chroma planes, hence 3 / 2: 720×576 needs 622080
// bytes as YV12 and 829440 as UYVY at two bytes per pixel.
size_t OutputBytes(const Output& o, int w, int h) {
  return IsPlanar(o.type) ? static_cast<size_t>(w) * h * 3 / 2 : static_cast<size_t>(w) * h * o.bytesPerPixel;
}

// Times the converter alone: picture, output buffer, configuration and job are prepared before the
// loop, and each iteration converts the same job again. flags is 0 for the progressive conversion
// or one of the deinterlacing flags.
void Converter(benchmark::State& state, const Output& o, int w, int h, uint32_t flags) {
  const Picture& p = TestPicture(w, h);
  Buffer out = Allocate(OutputBytes(o, w, h));
  ColorConverter converter;
  if (!converter.Configure(ChromaLayout::Chroma420, o.type, ConverterCpuLevel::Sse2)) {
    state.SkipWithError("configure failed");
    return;
  }
  ColorConvertJob job;
  const bool i420 = o.type == ConverterOutputType::I420;
  // dstV is the first chroma plane in memory for both planar types below. I420 differs from YV12
  // just in the order of its chroma planes, so its U and V sources trade places here instead of
  // the destinations.
  job.srcY = p.y.get(), job.srcU = i420 ? p.v.get() : p.u.get(), job.srcV = i420 ? p.u.get() : p.v.get();
  job.width = w, job.height = h, job.srcYStride = w, job.srcUStride = job.srcVStride = w / 2;
  job.dst = out.get();
  if (IsPlanar(o.type)) {
    // The planes lie back to back in one buffer: at 720×576 the first chroma plane starts at byte
    // 414720 and the second at 414720 + 360 * 288 = 518400.
    job.dstV = out.get() + static_cast<size_t>(w) * h;
    job.dstU = job.dstV + static_cast<size_t>(w / 2) * (h / 2);
    job.dstStride = w, job.dstUStride = job.dstVStride = w / 2;
  } else {
    // Packed rows follow each other without padding, 2880 bytes for 720 pixels of RGB32.
    job.dstStride = ptrdiff_t{w} * o.bytesPerPixel;
  }
  job.flags = flags;
  for (auto _ : state) {
    converter.Convert(job);
    // Called inside the timed loop, so its cost counts as part of each conversion.
    ClearSimdState();
    // The output is never read, so these two calls make the compiler treat its bytes as used and
    // keep the writes.
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
}

// The reference for the packed types. It reads the same planes with the same tight strides as
// Converter, and the context is created outside the timed loop, so its setup does not count.
void Swscale(benchmark::State& state, const Output& o, int w, int h) {
  const Picture& p = TestPicture(w, h);
  Buffer out = Allocate(OutputBytes(o, w, h));
  SwsContext* ctx = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, o.sws, SWS_POINT, nullptr, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("sws_getContext failed");
    return;
  }
  const uint8_t* src[4] = {p.y.get(), p.u.get(), p.v.get(), nullptr};
  const int srcStride[4] = {w, w / 2, w / 2, 0};
  uint8_t* dst[4] = {out.get(), nullptr, nullptr, nullptr};
  int dstStride[4] = {w * o.bytesPerPixel, 0, 0, 0};
  if (IsPlanar(o.type)) {
    dst[1] = out.get() + static_cast<size_t>(w) * h;
    dst[2] = dst[1] + static_cast<size_t>(w / 2) * (h / 2);
    dstStride[1] = dstStride[2] = w / 2;
  }
  for (auto _ : state) {
    // Slice start 0 and height h hand over the whole picture in one call.
    sws_scale(ctx, src, srcStride, 0, h, dst, dstStride);
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
}

// The reference for both planar types, which just move planes. Chroma is written V first, as in
// YV12; the order does not change the amount copied. luma / 4 is exact for the even sizes used:
// 414720 / 4 = 103680.
void ThreeMemcpy(benchmark::State& state, int w, int h) {
  const Picture& p = TestPicture(w, h);
  const size_t luma = static_cast<size_t>(w) * h, chroma = luma / 4;
  Buffer out = Allocate(luma + 2 * chroma);
  for (auto _ : state) {
    std::memcpy(out.get(), p.y.get(), luma);
    std::memcpy(out.get() + luma, p.v.get(), chroma);
    std::memcpy(out.get() + luma + chroma, p.u.get(), chroma);
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
}

// yadif (both fields, one output picture per input) on the same picture
// sent over and over, through libavfilter.
void Yadif(benchmark::State& state, int w, int h) {
  const Picture& p = TestPicture(w, h);
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P, frame->width = w, frame->height = h;
  frame->interlaced_frame = 1, frame->top_field_first = 1;
  // Format and size must be set first, because the plane sizes and strides are computed from them.
  av_frame_get_buffer(frame, 64);
  // FFmpeg picks its own linesize, which may be larger than the width, so the planes are copied
  // row by row and not with one memcpy.
  for (int r = 0; r < h; ++r) std::memcpy(frame->data[0] + r * frame->linesize[0], p.y.get() + r * w, w);
  for (int r = 0; r < h / 2; ++r) {
    std::memcpy(frame->data[1] + r * frame->linesize[1], p.u.get() + r * (w / 2), w / 2);
    std::memcpy(frame->data[2] + r * frame->linesize[2], p.v.get() + r * (w / 2), w / 2);
  }
  AVFilterGraph* graph = avfilter_graph_alloc();
  // One thread, as for the other references; it is set before the graph is configured.
  av_opt_set_int(graph, "threads", 1, 0);
  char args[128];
  // The buffer source has no input to learn the format from, so size, pixel format and time base
  // must describe the frames sent below.
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", w, h,
                AV_PIX_FMT_YUV420P);
  AVFilterContext *src = nullptr, *yadif = nullptr, *sink = nullptr;
  // The && chain stops at the first failure: the three filters must exist before they are linked,
  // and the links before the graph is configured.
  const bool ok =
      avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in", args, nullptr, graph) >= 0 &&
      avfilter_graph_create_filter(&yadif, avfilter_get_by_name("yadif"), "deinterlace", "mode=send_frame:deint=all",
                                   nullptr, graph) >= 0 &&
      avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
      avfilter_link(src, 0, yadif, 0) >= 0 && avfilter_link(yadif, 0, sink, 0) >= 0 &&
      avfilter_graph_config(graph, nullptr) >= 0;
  if (!ok) {
    state.SkipWithError("yadif graph failed");
    // Freeing the graph also frees the filters already created in it, so a half-built graph needs
    // no other cleanup.
    avfilter_graph_free(&graph);
    av_frame_free(&frame);
    return;
  }
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    // Each picture gets a later timestamp, one tick of 1/25 s on, so the repeated frame looks like
    // a running stream.
    frame->pts = pts++;
    // KEEP_REF leaves our reference in place, so the same frame can be sent again. The drain loop
    // below takes whatever is ready, which may be nothing while yadif waits for a following
    // picture.
    if (av_buffersrc_add_frame_flags(src, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      // SkipWithError does not leave the loop by itself, hence the break; the cleanup below still
      // runs.
      state.SkipWithError("yadif refused a picture");
      break;
    }
    while (av_buffersink_get_frame(sink, out) >= 0) av_frame_unref(out);
  }
  av_frame_free(&out);
  av_frame_free(&frame);
  avfilter_graph_free(&graph);
}

// The name is the last part of the benchmark name, and the flags go unchanged into the conversion
// job.
struct Deinterlacer {
  const char* name;
  uint32_t flags;
};

const Deinterlacer kDeinterlacers[] = {{"vertical-filter", ConvertFlagVerticalFilter},
                                       {"field-interpolation", ConvertFlagFieldInterpolation}};
// Each name must also be in kOutputs: main looks it up there and uses the result without checking
// for a miss.
const char* const kDeinterlacedOutputs[] = {"uyvy", "yv12", "rgb32"};

// CPU time per iteration of each run (in ms, the runs' unit), by name, for
// the ratios: on a shared machine it is steadier than the wall clock.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps plain iteration runs and leaves out aggregates such as means. When a benchmark is
  // repeated, the last run under its name wins. The base class still prints the usual table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Must come after the benchmarks have run. Names are rebuilt exactly as main registers them, so
  // a change to either side has to be made in both, or the line silently disappears.
  void PrintRatios() const {
    std::printf("\nspeed against the reference (> 1.0: ours is faster)\n");
    for (const char* size : {"720x576", "1920x1080"})
      for (const Output& o : kOutputs) {
        const std::string ours = std::string("converter/") + o.name + "/" + size;
        const std::string ref =
            IsPlanar(o.type) ? std::string("memcpy/") + size : std::string("swscale/") + o.name + "/" + size;
        const auto a = times_.find(ours), b = times_.find(ref);
        // A benchmark may have no time, for example when a command-line filter left it out; its
        // line is then skipped.
        if (a == times_.end() || b == times_.end()) continue;
        std::printf("  %-26s %7.3f ms  %-26s %7.3f ms  ratio %.2f\n", ours.c_str(), a->second, ref.c_str(),
                    b->second, b->second / a->second);
      }
    std::printf("\ndeinterlacing against the progressive conversion (< 1.0: ours is slower)\n");
    for (const char* output : kDeinterlacedOutputs)
      for (const Deinterlacer& d : kDeinterlacers) {
        const std::string ours = std::string("converter/") + output + "/1920x1080/" + d.name;
        const std::string ref = std::string("converter/") + output + "/1920x1080";
        // The ratio is progressive time over deinterlacing time: 1 ms against 2 ms prints 0.50.
        const auto a = times_.find(ours), b = times_.find(ref);
        if (a == times_.end() || b == times_.end()) continue;
        std::printf("  %-46s %7.3f ms  progressive %7.3f ms  ratio %.2f\n", ours.c_str(), a->second, b->second,
                    b->second / a->second);
      }
    if (const auto y = times_.find("yadif/1920x1080"); y != times_.end())
      std::printf("  for scale: FFmpeg yadif on the same picture (yuv420p to yuv420p) %7.3f ms\n", y->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

// Registers everything, then lets Initialize read the benchmark flags, runs, and prints the ratios
// from the times the reporter collected.
int main(int argc, char** argv) {
  for (auto [w, h] : {std::pair{720, 576}, std::pair{1920, 1080}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const Output& o : kOutputs) {
      benchmark::RegisterBenchmark(("converter/" + std::string(o.name) + "/" + size).c_str(), Converter, o, w, h, 0u)
          ->Unit(benchmark::kMillisecond);
      // Planar types have memcpy as their reference, so they get no libswscale run.
      if (!IsPlanar(o.type))
        benchmark::RegisterBenchmark(("swscale/" + std::string(o.name) + "/" + size).c_str(), Swscale, o, w, h)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("memcpy/" + size).c_str(), ThreeMemcpy, w, h)->Unit(benchmark::kMillisecond);
  }
  for (const char* name : kDeinterlacedOutputs) {
    // Finds the full entry for the name, so the deinterlaced run uses the same type and pixel size
    // as the progressive run it is compared with.
    const Output& o = *std::find_if(std::begin(kOutputs), std::end(kOutputs),
                                    [&](const Output& x) { return std::string(x.name) == name; });
    for (const Deinterlacer& d : kDeinterlacers)
      benchmark::RegisterBenchmark(("converter/" + std::string(name) + "/1920x1080/" + d.name).c_str(), Converter, o,
                                   1920, 1080, d.flags)
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("yadif/1920x1080", Yadif, 1920, 1080)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  return 0;
}
