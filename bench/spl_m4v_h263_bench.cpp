// Announcing every header of a large MPEG-4 Part 2 and a large H.263
// elementary stream, next to FFmpeg's parser for the same codec
// (av_parser_parse2) over the same bytes in the same run. Each stream is a
// fixture looped to at least 200 MB; both sides parse it in
// 1 MiB steps, and each side's best of three runs is reported.
//
//   spl_m4v_h263_bench [megabytes]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/parser_bench.h"
#include "spl/base_notify.h"
#include "spl/h263/h263_parser.h"
#include "spl/h263/h263_parser_consumer.h"
#include "spl/h263/h263_stream.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_parser_consumer.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/parser_processor.h"

namespace {

class Counter : public SPL::BaseNotify {
 public:
  explicit Counter(int32_t pictureState) : pictureState_(pictureState) {}
  void Notify(SPL::StreamStateHelper* source) override {
    ++headers;
    if (source->GetState() == pictureState_) ++pictures;
  }
  uint64_t headers = 0;
  uint64_t pictures = 0;

 private:
  int32_t pictureState_;
};

template <class Processor>
double RunOurs(const std::vector<uint8_t>& bytes, Counter& counter) {
  Processor processor;
  processor.GetStream().AddListener(&counter);
  return parser_bench::RunProcessor(processor, bytes);
}

template <class Processor>
bool Compare(const char* name, const std::string& fixture, AVCodecID codec, int32_t pictureState, size_t megabytes) {
  const std::vector<uint8_t> bytes =
      parser_bench::MakeLargeStream(parser_bench::ReadFile(std::string(VELORAN_TESTDATA_DIR) + "/" + fixture), megabytes);
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return false;
  }
  const double mb = double(bytes.size()) / (1 << 20);
  double ours = 1e30, theirs = 1e30;
  Counter counter(pictureState);
  uint64_t packets = 0;
  for (int run = 0; run < 3; ++run) {
    counter = Counter(pictureState);
    packets = 0;
    ours = std::min(ours, RunOurs<Processor>(bytes, counter));
    theirs = std::min(theirs, parser_bench::RunFFmpegParser(codec, bytes, packets));
  }
  std::printf("%s: %.1f MB (%s repeated)\n", name, mb, fixture.c_str());
  std::printf("  spl processor  %8.1f MB/s  (%llu headers, %llu pictures)\n", mb / ours,
              static_cast<unsigned long long>(counter.headers), static_cast<unsigned long long>(counter.pictures));
  std::printf("  FFmpeg parser  %8.1f MB/s  (%llu packets)\n", mb / theirs, static_cast<unsigned long long>(packets));
  std::printf("  ratio spl/FFmpeg %6.2f\n", theirs / ours);
  return counter.pictures == packets;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
  using Mpeg4 = SPL::ParserProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
  using H263 = SPL::ParserProcessor<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>;
  const bool mpeg4 = Compare<Mpeg4>("MPEG-4 Part 2 ES", "es_mpeg4.m4v", AV_CODEC_ID_MPEG4, SPL_MPEG4::VidObjPlane,
                                    megabytes);
  const bool h263 = Compare<H263>("H.263 ES", "es_h263p.263", AV_CODEC_ID_H263, SPL_H263::PictureHdr, megabytes);
  return mpeg4 && h263 ? 0 : 2;
}
