#pragma once
// What the picture-metric benchmarks share: one 1080p 4:2:0 picture pair
// with coding-like differences, and FFmpeg's two-input metric filters
// measuring that pair through libavfilter on one thread.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/seconds_reporter.h"

namespace picture_pair {

constexpr int kWidth = 1920, kHeight = 1080;

// Three planes one after the other, luma then two quarter-size chroma planes
// (the bytes do not depend on which chroma plane comes first).
struct Pair {
  std::vector<uint8_t> a, b;
};

// Smooth picture content with texture, and a copy with coding-like noise.
inline const Pair& TestPair() {
  static const Pair pair = [] {
    Pair p;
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

inline AVFrame* MakeFrame(const std::vector<uint8_t>& bytes) {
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

// FFmpeg's filter `name` (psnr, ssim, msad, ...) measuring the pair, one pair
// per iteration; the distorted picture is the filter's main input.
inline void FfmpegFilter(benchmark::State& state, const char* name) {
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
  AVFrame* a = MakeFrame(p.b);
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

}  // namespace picture_pair
