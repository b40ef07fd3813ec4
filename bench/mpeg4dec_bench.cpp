// The decoding engine cutting a large MPEG-4 Part 2 and a large H.263
// stream into units and reading every header, pushed through its stream
// interface the way the decoder filter pushes samples (1 MiB each), next to
// FFmpeg's parser for the same codec (av_parser_parse2) over the same bytes
// in the same run. Each stream is a fixture looped to at least 200 MB; each
// side's best of three runs is reported. Picture decoding joins once the
// engine decodes textures.
//
//   mpeg4dec_bench [megabytes]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libpostproc/postprocess.h>
}

#include <functional>
#include <random>

#include "bench/parser_bench.h"
#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/store/core_stores.h"

namespace {

class PictureCounter : public mpeg4dec::OutputHook {
 public:
  void Deliver(const mpeg4dec::FrameStore&) override { ++pictures; }
  uint64_t pictures = 0;
};

double RunEngine(const std::vector<uint8_t>& bytes, uint64_t& pictures) {
  using namespace mpeg4dec;
  const auto start = parser_bench::Clock::now();
  DecoderStream* s = CreateDecoderStream();
  if (!s || s->Control(s, 0, DECODER_CMD_RESET, nullptr, 0) != 0) return 1e30;
  PictureCounter counter;
  s->engine->SetOutputHook(&counter);
  s->Control(s, 0, DECODER_CMD_START, nullptr, 0);
  constexpr size_t kStep = 1 << 20;
  for (size_t pos = 0; pos < bytes.size(); pos += kStep) {
    const int32_t n = static_cast<int32_t>(std::min(kStep, bytes.size() - pos));
    while (s->Push(s, bytes.data() + pos, n) == 0) {
    }
  }
  while (s->Push(s, nullptr, 0) != 0) {
  }
  s->Free(s);
  pictures = counter.pictures;
  return parser_bench::Seconds(start);
}

bool Compare(const char* name, const std::string& fixture, AVCodecID codec, size_t megabytes) {
  const std::vector<uint8_t> bytes =
      parser_bench::MakeLargeStream(parser_bench::ReadFile(std::string(VELORAN_TESTDATA_DIR) + "/" + fixture), megabytes);
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return false;
  }
  const double mb = double(bytes.size()) / (1 << 20);
  double ours = 1e30, theirs = 1e30;
  uint64_t pictures = 0, packets = 0;
  for (int run = 0; run < 3; ++run) {
    packets = 0;
    ours = std::min(ours, RunEngine(bytes, pictures));
    theirs = std::min(theirs, parser_bench::RunFFmpegParser(codec, bytes, packets));
  }
  std::printf("%s: %.1f MB (%s repeated)\n", name, mb, fixture.c_str());
  std::printf("  engine units+headers %8.1f MB/s  (%llu pictures)\n", mb / ours,
              static_cast<unsigned long long>(pictures));
  std::printf("  FFmpeg parser        %8.1f MB/s  (%llu packets)\n", mb / theirs,
              static_cast<unsigned long long>(packets));
  std::printf("  ratio engine/FFmpeg %6.2f\n", theirs / ours);
  return pictures > 0;
}

// Seconds per call of `work`, best of five runs of `calls` calls.
double PerCall(int calls, const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = parser_bench::Clock::now();
    for (int i = 0; i < calls; ++i) work();
    best = std::min(best, parser_bench::Seconds(start) / calls);
  }
  return best;
}

void Report(const char* what, double ours, const char* reference, double theirs) {
  std::printf("  %-28s %8.3f ms   %-34s %8.3f ms   ratio %5.2f\n", what, ours * 1e3, reference, theirs * 1e3,
              ours / theirs);
}

void CompareOutputPath(int32_t width, int32_t height) {
  using namespace mpeg4dec;
  const CpuInfo cpu = DetectCpuInfo();
  DspTable dsp;
  SetUpDspTable(dsp, cpu, 0);
  CoreStores stores;
  if (!stores.Allocate(width, height)) return;
  const StoreGeometry& g = stores.Geometry();
  OutputPath output(dsp, cpu);
  output.Allocate(g);
  FrameStore& s = *stores.Slot(StoreRole::CurrentReference);
  std::mt19937 rng(3);
  for (int p : {kPlaneY, kPlaneU, kPlaneV})
    for (size_t i = 0; i < s.planes[p].rect.Area(); ++i)
      s.planes[p].samples.data()[i] = static_cast<uint8_t>(96 + (i % 977) / 8 + rng() % 8);
  for (uint8_t& q : s.quantisers) q = static_cast<uint8_t>(2 + rng() % 10);
  const int calls = width > 1000 ? 60 : 200;
  std::vector<uint8_t> i420(size_t(width) * height * 3 / 2), uyvy(size_t(width) * height * 2);
  const uint8_t* src[4] = {s.Origin(kPlaneY), s.Origin(kPlaneU), s.Origin(kPlaneV), nullptr};
  const int srcStride[4] = {static_cast<int>(s.Stride(kPlaneY)), static_cast<int>(s.Stride(kPlaneU)),
                            static_cast<int>(s.Stride(kPlaneV)), 0};
  uint8_t* dst[4] = {i420.data(), i420.data() + width * height, i420.data() + width * height * 5 / 4, nullptr};
  int dstStride[4] = {width, width / 2, width / 2, 0};
  auto copy = [&] { av_image_copy(dst, dstStride, src, srcStride, AV_PIX_FMT_YUV420P, width, height); };
  const double copied = PerCall(calls, copy);

  std::printf("Output path %dx%d\n", width, height);
  Report("edge padding of a store", PerCall(calls, [&] { PadFrameStore(s); }), "av_image_copy of the picture", copied);

  output.SetOutputFormat(0, false, width, height);
  output.SetOutputBuffer(i420.data(), i420.size());
  Report("OutputPicture to I420", PerCall(calls, [&] { output.OutputPicture(s, OutputSettings{}); }),
         "av_image_copy of the picture", copied);

  output.SetOutputFormat(4, false, width, height);
  output.SetOutputBuffer(uyvy.data(), uyvy.size());
  ColorConverter converter;
  converter.Configure(ChromaLayout::Chroma420, ConverterOutputType::Uyvy, ConverterCpuLevel::Sse2);
  ColorConvertJob job;
  job.srcY = src[0];
  job.srcU = src[1];
  job.srcV = src[2];
  job.srcYStride = srcStride[0];
  job.srcUStride = srcStride[1];
  job.srcVStride = srcStride[2];
  job.dst = uyvy.data();
  job.dstStride = width * 2;
  job.width = width;
  job.height = height;
  Report("OutputPicture to UYVY", PerCall(calls, [&] { output.OutputPicture(s, OutputSettings{}); }),
         "ColorConverter::Convert directly", PerCall(calls, [&] { converter.Convert(job); }));

  output.SetOutputFormat(0, false, width, height);
  output.SetOutputBuffer(i420.data(), i420.size());
  OutputSettings deblock;
  deblock.postProcessing = true;
  deblock.deblockingStrength = 100;
  pp_context* context = pp_get_context(g.paddedWidth, height, 0);
  pp_mode* mode = pp_get_mode_by_name_and_quality(kPostProcessingMode, PP_QUALITY_MAX);
  std::vector<uint8_t> ppOut(size_t(g.paddedWidth) * g.paddedHeight * 2);
  uint8_t* ppDst[3] = {ppOut.data(), ppOut.data() + g.paddedWidth * g.paddedHeight,
                       ppOut.data() + g.paddedWidth * g.paddedHeight * 5 / 4};
  const int ppStride[3] = {g.paddedWidth, g.paddedWidth / 2, g.paddedWidth / 2};
  // The quantisers as the output path hands them over at strength 100: doubled.
  std::vector<int8_t> qp;
  for (uint8_t q : s.quantisers) qp.push_back(static_cast<int8_t>(ScaledQuantiser(q, PostProcessingScale(100))));
  const double direct = PerCall(calls, [&] {
    pp_postprocess(src, srcStride, ppDst, ppStride, g.paddedWidth, height, qp.data(), g.mbWidth, mode, context, 1);
    const uint8_t* from[4] = {ppDst[0], ppDst[1], ppDst[2], nullptr};
    const int fromStride[4] = {ppStride[0], ppStride[1], ppStride[2], 0};
    av_image_copy(dst, dstStride, from, fromStride, AV_PIX_FMT_YUV420P, width, height);
  });
  Report("OutputPicture deblocked I420", PerCall(calls, [&] { output.OutputPicture(s, deblock); }),
         "pp_postprocess + av_image_copy", direct);
  pp_free_mode(mode);
  pp_free_context(context);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
  const bool mpeg4 = Compare("MPEG-4 Part 2 ES", "m4d_bframes_packets.m4v", AV_CODEC_ID_MPEG4, megabytes);
  const bool h263 = Compare("H.263 ES", "m4d_h263p_custom.263", AV_CODEC_ID_H263, megabytes);
  CompareOutputPath(720, 576);
  CompareOutputPath(1920, 1080);
  return mpeg4 && h263 ? 0 : 2;
}
