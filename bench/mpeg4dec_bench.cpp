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

#include "bench/parser_bench.h"
#include "mpeg4dec/engine/decoder_stream.h"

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

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
  const bool mpeg4 = Compare("MPEG-4 Part 2 ES", "m4d_bframes_packets.m4v", AV_CODEC_ID_MPEG4, megabytes);
  const bool h263 = Compare("H.263 ES", "m4d_h263p_custom.263", AV_CODEC_ID_H263, megabytes);
  return mpeg4 && h263 ? 0 : 2;
}
