// The decoding engine decoding streams end to end, next to libavcodec doing
// the same work in the same run: 10 s streams of I- and P-pictures (Simple
// Profile), of quarter-sample I-, P- and B-pictures, of interlaced I-, P-
// and B-pictures (Advanced Simple Profile) and of libxvid's global motion
// compensation (S-VOPs), each at 352x288 and at 1280x720 (all but the
// S-VOPs also at 1920x1080),
// made by ffmpeg in a temporary folder, pushed through the engine's stream
// interface (1 MiB samples, I420 output, IDCT precision 0 and 1) and through
// libavcodec (its parser, one thread, its default kernels, av_image_copy of
// every picture into an I420 buffer so both sides pay the same copy; for
// XviD streams, whose default is its XviD IDCT, also with the simple IDCT); frames
// per second of processor time of each and their ratio, medians of five
// interleaved runs (the processor time of the one thread both decode on,
// so other work on a shared machine does not count). Then the output
// path's steps against their FFmpeg counterparts.
//
// Then binary shape (I-, P- and B-VOPs) against the same texture without a
// visible shape, and the same masks with grey-scale alpha, in the engine
// alone (no peer decodes shape).
//
//   mpeg4dec_bench [seconds [decoding [kind]]]   (decoding: the decoding comparison only;
//                                                kind: sp, asp, ilace, gmc or shape alone)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libpostproc/postprocess.h>
}

#include <functional>
#include <memory>
#include <random>

#include <time.h>

#include "bench/parser_bench.h"
#include "bench/spawned.h"
#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/dsp/cpu_info.h"
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/tests/shape_test_support.h"
#include "mpeg4dec/engine/tests/shape_texture_writer.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"
#include "tests/support/lavc_oracle.h"

namespace {

// Processor time of the calling thread: both decoders run on it alone.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class PictureCounter : public mpeg4dec::OutputHook {
 public:
  void Deliver(const mpeg4dec::FrameStore&) override { ++pictures; }
  uint64_t pictures = 0;
};

// Seconds the engine takes for the stream; `pictures` the pictures it output.
double RunEngine(const std::vector<uint8_t>& bytes, int width, int height, uint32_t idctPrecision, uint64_t& pictures) {
  using namespace mpeg4dec;
  std::vector<uint8_t> i420(size_t(width) * height * 3 / 2);
  const double start = ThreadCpuSeconds();
  DecoderStream* s = CreateDecoderStream();
  if (!s || s->Control(s, 0, DECODER_CMD_RESET, nullptr, 0) != 0) return 1e30;
  DecoderOptions options{};
  options.brightness = options.contrast = 128;  // unchanged pictures
  options.idctPrecision = idctPrecision;
  s->Control(s, 0, DECODER_CMD_SET_OPTIONS, &options, sizeof options);
  DecoderOutputDesc desc{};
  desc.width = static_cast<uint32_t>(width);
  desc.height = height;
  desc.fourcc = MakeFourCC('I', '4', '2', '0');
  desc.buffer = i420.data();
  desc.bufferSize = i420.size();
  s->Control(s, 0, DECODER_CMD_OPEN, &desc, sizeof desc);
  PictureCounter counter;
  s->engine->SetOutputHook(&counter);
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
  return ThreadCpuSeconds() - start;
}

double RunLibavcodec(const std::vector<uint8_t>& bytes, int width, int height, uint64_t& pictures,
                     int idctAlgo = FF_IDCT_AUTO) {
  std::vector<uint8_t> i420(size_t(width) * height * 3 / 2);
  uint8_t* dst[4] = {i420.data(), i420.data() + width * height, i420.data() + width * height * 5 / 4, nullptr};
  int dstStride[4] = {width, width / 2, width / 2, 0};
  const double start = ThreadCpuSeconds();
  test_support::LavcOptions options;
  options.vectors = options.qp = false;
  options.idctAlgo = idctAlgo;
  pictures = 0;
  const bool opened = test_support::LavcDecodeElementaryStream(
      bytes.data(), bytes.size(), AV_CODEC_ID_MPEG4, options, [&](const AVFrame& frame) {
        av_image_copy(dst, dstStride, const_cast<const uint8_t**>(frame.data), frame.linesize, AV_PIX_FMT_YUV420P,
                      width, height);
        ++pictures;
      });
  if (!opened) return 1e30;
  return ThreadCpuSeconds() - start;
}

// The kinds of stream compared: the source's rate and motion after its size,
// and ffmpeg's options beyond the GOP of 12.
struct StreamKind {
  const char* name;
  const char* file;
  const char* source;
  std::vector<std::string> options;
  const char* encoder = "mpeg4";
};
constexpr const char* kProgressive = ":rate=25,scroll=h=0.003:v=0.002";
const StreamKind kSimpleProfile{"Simple Profile", "sp", kProgressive, {"-bf", "0"}};
const StreamKind kAdvancedSimple{
    "Advanced Simple (2 B-VOPs, quarter-sample)", "asp", kProgressive, {"-bf", "2", "-flags", "+qpel"}};
// Real fields: two 50/s pictures woven into each frame.
const StreamKind kInterlaced{"Advanced Simple interlaced (2 B-VOPs, field DCT and motion)", "ilace",
                             ":rate=50,scroll=h=0.005:v=0.003,tinterlace=mode=interleave_top",
                             {"-bf", "2", "-flags", "+ildct+ilme", "-top", "1"}};
// libxvid's S-VOPs (three warping points) on a scrolling source.
const StreamKind kXvidGmc{"XviD global motion compensation (S-VOPs, no B-VOPs)", "gmc", ":rate=25,scroll=h=0.01:v=0.005",
                          {"-gmc", "1", "-bf", "0"}, "libxvid"};

// A stream of `kind` of `seconds` seconds made by ffmpeg.
std::vector<uint8_t> MakeStream(const std::string& dir, const StreamKind& kind, int width, int height, int seconds) {
  const std::string path =
      dir + "/" + kind.file + "_" + std::to_string(width) + "x" + std::to_string(height) + ".m4v";
  const std::string source = "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + kind.source;
  std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-nostdin", "-f", "lavfi",
                                      "-i", source, "-t", std::to_string(seconds), "-pix_fmt", "yuv420p", "-c:v",
                                      kind.encoder, "-g", "12", "-qscale:v", "4"};
  command.insert(command.end(), kind.options.begin(), kind.options.end());
  command.insert(command.end(), {"-f", "m4v", path});
  const spawned::Result r = spawned::Run(command);
  if (r.status != 0) return {};
  return parser_bench::ReadFile(path);
}

// The least engine ÷ libavcodec speed wanted at IDCT precision 1: 1.1 at CIF
// and 1.0 above; global motion compensation 0.7 at 720p; 0 where none is set.
double SpeedGoal(const StreamKind& kind, int width) {
  if (std::string(kind.file) == "gmc") return width == 1280 ? 0.7 : 0;
  return width <= 352 ? 1.1 : 1.0;
}

std::string GoalText(double goal) {
  char text[32];
  std::snprintf(text, sizeof text, goal > 0 ? "(goal >= %.1f)" : "(no goal)", goal);
  return text;
}

bool CompareDecoding(const std::string& dir, const StreamKind& kind, int width, int height, int seconds) {
  const std::vector<uint8_t> bytes = MakeStream(dir, kind, width, height, seconds);
  if (bytes.empty()) {
    std::fprintf(stderr, "ffmpeg could not make the %dx%d stream\n", width, height);
    return false;
  }
  const bool xvid = std::string(kind.encoder) == "libxvid";
  std::vector<double> exactRuns, fastRuns, theirRuns, theirSimpleRuns;
  uint64_t ourPictures = 0, theirPictures = 0;
  for (int run = 0; run < 5; ++run) {
    exactRuns.push_back(RunEngine(bytes, width, height, 1, ourPictures));
    fastRuns.push_back(RunEngine(bytes, width, height, 0, ourPictures));
    theirRuns.push_back(RunLibavcodec(bytes, width, height, theirPictures));
    if (xvid) theirSimpleRuns.push_back(RunLibavcodec(bytes, width, height, theirPictures, FF_IDCT_SIMPLE));
  }
  const double exact = Median(exactRuns), fast = Median(fastRuns), theirs = Median(theirRuns);
  const double theirsSimple = xvid ? Median(theirSimpleRuns) : 1e30;
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("%s %dx%d, %d s, %.1f MB, %llu pictures (libavcodec %llu), load %.2f %.2f %.2f\n", kind.name, width,
              height, seconds, double(bytes.size()) / (1 << 20), static_cast<unsigned long long>(ourPictures),
              static_cast<unsigned long long>(theirPictures), load[0], load[1], load[2]);
  std::printf("  engine, IDCT precision 0 %8.1f frames/s   ratio to libavcodec %5.2f\n", double(ourPictures) / fast,
              theirs / fast);
  std::printf("  engine, IDCT precision 1 %8.1f frames/s   ratio to libavcodec %5.2f %s\n", double(ourPictures) / exact,
              theirs / exact, GoalText(SpeedGoal(kind, width)).c_str());
  std::printf("  libavcodec, one thread   %8.1f frames/s\n", double(theirPictures) / theirs);
  if (xvid) {
    std::printf("  libavcodec, simple IDCT  %8.1f frames/s\n", double(theirPictures) / theirsSimple);
    std::printf("  engine, IDCT precision 1 against libavcodec with the simple IDCT: ratio %5.2f\n",
                theirsSimple / exact);
  }
  return ourPictures == theirPictures;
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

// Binary shape. No peer decodes it, so the shape path's cost shows next to
// the same texture under an all-opaque shape: CIF I-, P- and B-VOPs (in
// decoding order an I-VOP every 12, then P- and B-VOPs taking turns;
// DC-only intra blocks, residual-free inter blocks with one or four vectors,
// skips, all four B modes; random masks through CAE at every ratio) written
// by the engine's test-only shape writer and fed to the picture decoder one
// VOP at a time, as the driver would after reading each VOP header.
int ShapeVopType(size_t index) { return index % 12 == 0 ? 0 : index % 2 == 1 ? 1 : 2; }

class ShapeVopRunner {
 public:
  ShapeVopRunner(int width, int height, bool grey) {
    using namespace mpeg4dec;
    AcquireGlobalTables();
    headers_.tables = GlobalTables();
    headers_.layer.video_object_layer_shape = grey ? 3 : 1;
    headers_.layer.workingShape = grey ? 2 : 1;
    headers_.vop.vop_alpha_quant = mpeg4dec_test::ShapeTextureModel::kVopAlphaQuant;
    headers_.layer.obmc_disable = 1;
    headers_.vop.vop_coded = 1;
    headers_.vop.intraQuant = headers_.vop.quant = mpeg4dec_test::ShapeTextureModel::kQuant;
    headers_.vop.vop_fcode_forward = headers_.vop.vop_fcode_backward = 1;
    headers_.layer.vop_time_increment_resolution = 1 << 16;
    headers_.vop.vop_width = width;
    headers_.vop.vop_height = height;
    SetUpDspTable(dsp_, DetectCpuInfo(), 0);
    stores_.Allocate(width, height);
    decoder_ = std::make_unique<VopDecoder>(stores_, dsp_);
  }
  ~ShapeVopRunner() {
    decoder_.reset();
    mpeg4dec::ReleaseGlobalTables();
  }
  // Decodes every body (types by ShapeVopType, references two ticks
  // apart, B-VOPs between them); returns the VOPs decoded without error.
  int Run(const std::vector<std::vector<uint8_t>>& bodies) {
    using namespace mpeg4dec;
    int good = 0, time = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
      const int type = ShapeVopType(i);
      if (type != 2) {
        stores_.AdvanceReferences();
        time += 2;
      }
      headers_.vop.vop_coding_type = type;
      headers_.vop.vop_time_increment = type == 2 ? time - 1 : time;
      CoreBitReader reader;
      reader.Bind(bodies[i].data(), bodies[i].size());
      FrameStore& target = *stores_.Slot(type == 2 ? StoreRole::BTarget : StoreRole::CurrentReference);
      good += decoder_->DecodePicture(headers_, reader, target);
      if (type != 2) PadFrameStore(target);
    }
    return good;
  }

 private:
  mpeg4dec::HeaderParser headers_;
  mpeg4dec::DspTable dsp_;
  mpeg4dec::CoreStores stores_;
  std::unique_ptr<mpeg4dec::VopDecoder> decoder_;
};

// `grey`: grey-scale alpha too (every CODA, DC and a few AC or residual
// levels per alpha block).
std::vector<std::vector<uint8_t>> ShapeVopBodies(int cols, int rows, int count, bool masked, bool grey) {
  using namespace mpeg4dec_test;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> intraType(0, 4), interType(0, 6), ratio(0, 2), kind(0, 3), vector(-10, 10),
      value(16, 240);
  ShapeTextureModel model(cols, rows, grey);
  std::vector<std::vector<uint8_t>> bodies;
  for (int v = 0; v < count; ++v) {
    ShapeTextureVopPlan plan;
    plan.predicted = ShapeVopType(static_cast<size_t>(v)) != 0;
    plan.bidirectional = ShapeVopType(static_cast<size_t>(v)) == 2;
    for (int i = 0; i < cols * rows; ++i) {
      ShapeTextureMbPlan mb;
      const int roll = plan.predicted ? interType(random) : intraType(random);
      mb.bab.type = !masked ? 1 : plan.predicted ? roll : (roll == 0 ? 0 : roll == 1 ? 1 : 2);
      mb.bab.ratio = 1 << ratio(random);
      mb.bab.horizontal = (random() & 1) != 0;
      mb.bab.mask = RandomMask(random);
      mb.bab.difference = ShapeVector{1, 0};
      mb.kind = plan.predicted ? static_cast<TextureKind>(kind(random)) : TextureKind::Intra;
      for (ShapeVector& m : mb.vectors) m = ShapeVector{vector(random), vector(random)};
      for (int& x : mb.values) x = value(random);
      mb.bType = kind(random);
      mb.backward = ShapeVector{vector(random), vector(random)};
      mb.delta = ShapeVector{vector(random) / 4, vector(random) / 4};
      plan.mbs.push_back(mb);
    }
    if (grey) AddRandomAlpha(random, plan);
    bodies.push_back(model.WriteVop(plan));
  }
  return bodies;
}

void CompareShape(int seconds) {
  constexpr int kCols = 22, kRows = 18;  // 352x288
  const int count = 25 * seconds;
  std::printf("\nBinary shape, 352x288, %d I-, P- and B-VOPs, engine picture decoder alone\n", count);
  double fps[3] = {};
  static const char* const kNames[3] = {"random masks (CAE, padding)", "all-opaque shape (same texture)",
                                        "random masks, grey-scale alpha"};
  for (int row = 0; row < 3; ++row) {
    const bool masked = row != 1, grey = row == 2;
    const std::vector<std::vector<uint8_t>> bodies = ShapeVopBodies(kCols, kRows, count, masked, grey);
    double best = 1e30;
    int good = 0;
    for (int run = 0; run < 3; ++run) {
      ShapeVopRunner runner(kCols * 16, kRows * 16, grey);
      const auto start = parser_bench::Clock::now();
      good = runner.Run(bodies);
      best = std::min(best, parser_bench::Seconds(start));
    }
    fps[row] = count / best;
    std::printf("  %-34s %9.1f frames/s (%d of %d VOPs decoded)\n", kNames[row], count / best, good, count);
  }
  std::printf("  shape path costs %.2fx the all-opaque decode, with grey-scale alpha %.2fx\n", fps[1] / fps[0],
              fps[1] / fps[2]);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  char dirTemplate[] = "/tmp/mpeg4dec_bench.XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir) return 1;
  bool same = true;
  for (const StreamKind* kind : {&kSimpleProfile, &kAdvancedSimple, &kInterlaced, &kXvidGmc}) {
    if (argc > 3 && std::string(argv[3]) != kind->file) continue;
    same = CompareDecoding(dir, *kind, 352, 288, seconds) && same;
    same = CompareDecoding(dir, *kind, 1280, 720, seconds) && same;
    if (kind != &kXvidGmc) same = CompareDecoding(dir, *kind, 1920, 1080, seconds) && same;
  }
  spawned::Run({"rm", "-rf", dir});
  if (argc <= 3 || std::string(argv[3]) == "shape") CompareShape(seconds);
  if (argc > 2 && std::string(argv[2]) == "decoding") return same ? 0 : 2;
  CompareOutputPath(720, 576);
  CompareOutputPath(1920, 1080);
  return same ? 0 : 2;
}
