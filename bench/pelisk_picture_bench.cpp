// Pelisk's per-picture path at 1920 × 1080, one core: the renderer's copy
// of the upstream picture, the copy into the last picture, the full-colour
// conversion and the publish, against two memcpy of the picture and
// libswscale's conversion (YUV420P or UYVY422 to BGR0, nearest) in the same
// run. Then the overlay canvas: an outline for each of the 8,160
// macroblocks, against that conversion, and 8,160 two-digit numbers (the
// quantiser overlay), against 8 ms. Prints the ratios at the end.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/offscreen_bench_main.h"
#include "bench/seconds_reporter.h"
#include "mainprog/backend/qt/qt_overlay_canvas.h"
#include "mainprog/backend/render/render_frame.h"
#include "platform/dshow/guids.h"

namespace {

// Times the program's picture path and a libswscale equivalent on the same generated bytes, for
// planar and packed input, and then two kinds of overlay drawing. Buffers, media types and
// contexts are made before each loop, so just the work on a picture is measured. Ours and Ffmpeg
// run the same three stages, two copies and a conversion, which is what makes their ratio
// meaningful. PrintRatios collects the results by benchmark name and leaves out a comparison when
// one of its sides did not run.
constexpr int kW = 1920, kH = 1080;
// The rows are counted from 1,088 because 1080 / 16 would round down to 67 and lose the last,
// partly visible row.
constexpr int kMbColumns = kW / 16, kMbRows = 1088 / 16;  // 120 × 68 = 8,160 macroblocks

std::vector<uint8_t> Upstream(bool uyvy) {
  // UYVY takes two bytes a pixel, 4,147,200 in all; planar 4:2:0 takes one and a half, 3,110,400.
  // Multiplying before dividing keeps the half exact.
  std::vector<uint8_t> bytes(size_t(kW) * kH * (uyvy ? 2 : 3) / (uyvy ? 1 : 2));
  // The bytes stay within 16 to 235, the nominal range of video luma: byte 200 gets 16 + 280 % 220
  // = 76.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(16 + (i * 7 / 5) % 220);
  return bytes;
}

CMediaType TypeOf(bool uyvy) {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetSubtype(uyvy ? &MEDIASUBTYPE_UYVY : &MEDIASUBTYPE_YV12);
  mt.SetFormatType(&FORMAT_VideoInfo);
  VIDEOINFOHEADER v;
  v.bmiHeader.biWidth = kW;
  v.bmiHeader.biHeight = kH;
  mt.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof(v));
  return mt;
}

void Ours(benchmark::State& state, bool uyvy) {
  const std::vector<uint8_t> upstream = Upstream(uyvy);
  const CMediaType mt = TypeOf(uyvy);
  CQuorvelVideoSample frame, last;
  frame.SetType(&mt);
  RenderSurface surface;
  surface.Create(kW, kH);
  const AppSettings settings;
  for (auto _ : state) {
    // These two copies are the counterpart of the memcpy pair in Ffmpeg, and the conversion reads
    // the second one there too.
    frame.SetData(upstream.data(), int64_t(upstream.size()));
    last.CopyFrom(frame);
    RenderFrame(surface, last, nullptr, settings, nullptr);
    benchmark::DoNotOptimize(surface.Published());
  }
}

// Returns null when libswscale refuses the formats; otherwise the caller owns the context and must
// free it. YUV420P stands in for YV12: the two differ in the order of their chroma planes, not in
// the amount of work.
SwsContext* Context(bool uyvy) {
  SwsContext* sws = sws_getContext(kW, kH, uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR0,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  if (sws) {
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // BT.601 on both sides, from limited range (0) to full range (1), so luma 16 becomes black and
    // 235 white. Brightness is unchanged, and 1 << 16 means 1.0 for contrast and saturation.
    sws_setColorspaceDetails(sws, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
  }
  return sws;
}

void Ffmpeg(benchmark::State& state, bool uyvy, bool withCopies) {
  const std::vector<uint8_t> upstream = Upstream(uyvy);
  std::vector<uint8_t> copy1(upstream.size()), copy2(upstream.size()), rgb(size_t(kW) * kH * 4);
  SwsContext* sws = Context(uyvy);
  if (!sws) {
    state.SkipWithError("libswscale refused the conversion");
    return;
  }
  const uint8_t* y = copy2.data();
  // For planar input, chroma starts after 2,073,600 bytes of luma and its second plane at
  // 2,592,000, each with rows of 960 bytes. UYVY is packed and needs just the first pointer, with
  // rows of 3,840 bytes.
  const uint8_t* planes[3] = {y, y + kW * kH, y + kW * kH * 5 / 4};
  const int strides[3] = {uyvy ? 2 * kW : kW, kW / 2, kW / 2};
  uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {4 * kW, 0, 0, 0};
  for (auto _ : state) {
    if (withCopies) {
      std::memcpy(copy1.data(), upstream.data(), upstream.size());
      // Copied from copy1, not from upstream, so that the data passes through the same chain as in
      // Ours.
      std::memcpy(copy2.data(), copy1.data(), copy1.size());
    }
    sws_scale(sws, planes, strides, 0, kH, dst, dstStride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(sws);
}

void Outlines(benchmark::State& state) {
  std::vector<uint8_t> bits(size_t(kW) * kH * 4, 0x40);
  QtOverlayCanvas canvas;
  for (auto _ : state) {
    OverlayCanvas& dc = canvas.Begin(bits.data(), kW * 4, kW, kH);
    dc.SetPen(RGB(255, 0, 0), 0);
    for (int my = 0; my < kMbRows; ++my)
      for (int mx = 0; mx < kMbColumns; ++mx) {
        // Each outline covers its own block's edge pixels, 0 to 15 and then 16 to 31, so
        // neighbours share no line. The last row runs from 1072 to 1087, past the picture's 1,080
        // lines, and relies on the canvas to clip it.
        const int l = mx * 16, t = my * 16;
        dc.MoveTo(l, t);
        dc.LineTo(l + 15, t);
        dc.LineTo(l + 15, t + 15);
        dc.LineTo(l, t + 15);
        dc.LineTo(l, t);
      }
    canvas.End();
    benchmark::ClobberMemory();
  }
}

void Numbers(benchmark::State& state) {
  std::vector<uint8_t> bits(size_t(kW) * kH * 4, 0x40);
  QtOverlayCanvas canvas;
  // The third byte stays zero and ends the string; the loop rewrites just the two digits.
  char text[3] = {};
  for (auto _ : state) {
    OverlayCanvas& dc = canvas.Begin(bits.data(), kW * 4, kW, kH);
    dc.SelectFont(CanvasFont::kNormal11);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetTransparentBackground(true);
    for (int my = 0; my < kMbRows; ++my)
      for (int mx = 0; mx < kMbColumns; ++mx) {
        // Gives 0 to 51, which always fits two digits: the last macroblock has (119 + 67) % 52 =
        // 30, and a 5 is drawn as "05".
        const int qp = (mx + my) % 52;
        text[0] = char('0' + qp / 10);
        text[1] = char('0' + qp % 10);
        dc.DrawText(text, RECT{mx * 16, my * 16, mx * 16 + 16, my * 16 + 16}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
    canvas.End();
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(Ours, Yv12, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ffmpeg, Yv12, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Uyvy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ffmpeg, Uyvy, true, true)->Unit(benchmark::kMillisecond);
// Without the copies, this is the conversion that Outlines is held against.
BENCHMARK_CAPTURE(Ffmpeg, Yv12ConversionOnly, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK(Outlines)->Unit(benchmark::kMillisecond);
BENCHMARK(Numbers)->Unit(benchmark::kMillisecond);

// Milliseconds per iteration of `name`, or -1 when it did not run.
double Ms(const SecondsReporter& reporter, const std::string& name) {
  const double seconds = reporter.Seconds(name);
  return seconds > 0 ? seconds * 1e3 : -1;
}

void PrintRatios(const SecondsReporter& r) {
  std::printf("\nPer 1920x1080 picture, one core:\n");
  for (const char* f : {"Yv12", "Uyvy"}) {
    const double ours = Ms(r, std::string("Ours/") + f), ff = Ms(r, std::string("Ffmpeg/") + f);
    // A filter on the command line can leave out either side; Ms then gives -1 and no ratio is
    // printed.
    if (ours < 0 || ff < 0) continue;
    std::printf("  %-5s picture path %7.3f ms  memcpy x2 + sws_scale %7.3f ms  ratio %5.2f (goal <= 1.20) %s\n", f,
                ours, ff, ours / ff, ours / ff <= 1.2 ? "met" : "MISSED");
  }
  const double conversion = Ms(r, "Ffmpeg/Yv12ConversionOnly"), outlines = Ms(r, "Outlines"), numbers = Ms(r, "Numbers");
  // The conversion must be above zero, as it is the divisor.
  if (conversion > 0 && outlines >= 0)
    std::printf("  8160 outlines %7.3f ms  sws_scale YUV420P %7.3f ms  ratio %5.2f (goal <= 1.00) %s\n", outlines,
                conversion, outlines / conversion, outlines <= conversion ? "met" : "MISSED");
  if (numbers >= 0)
    std::printf("  8160 two-digit numbers %7.3f ms (goal <= 8 ms) %s\n", numbers, numbers <= 8.0 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv, nullptr, PrintRatios); }
