// Announcing every header of a large MPEG-2 video elementary stream, next to
// FFmpeg's MPEG-2 video parser (av_parser_parse2) over the same bytes in the
// same run. The stream is a fixture looped to at least 200 MB in a temporary
// folder, read into memory once; both sides parse it from memory in 1 MiB
// steps, and each side's best of three runs is reported.
//
//   spl_ves_bench [fixture.m2v] [megabytes]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/parser_bench.h"
#include "spl/base_notify.h"
#include "spl/parser_processor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"

namespace {

using namespace parser_bench;

class Counter : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override {
    ++headers;
    if (source->GetState() == SPL_VES::PictureHdr) ++pictures;
  }
  uint64_t headers = 0;
  uint64_t pictures = 0;
};

// Our processor with the counter as its listener.
double RunOurs(const std::vector<uint8_t>& bytes, Counter& counter) {
  SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream> processor;
  processor.GetStream().AddListener(&counter);
  return RunProcessor(processor, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fixture = argc > 1 ? argv[1] : std::string(VELORAN_TESTDATA_DIR) + "/ves_mpeg2.m2v";
  const size_t megabytes = argc > 2 ? std::stoul(argv[2]) : 200;
  const std::vector<uint8_t> small = ReadFile(fixture);
  if (small.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = MakeLargeStream(small, megabytes);
  const double mb = double(bytes.size()) / (1 << 20);
  std::printf("MPEG-2 video ES: %.1f MB (%s looped)\n", mb, fixture.c_str());

  double ours = 1e30, theirs = 1e30;
  Counter counter;
  uint64_t packets = 0;
  for (int run = 0; run < 3; ++run) {
    counter = Counter();
    packets = 0;
    ours = std::min(ours, RunOurs(bytes, counter));
    theirs = std::min(theirs, RunFFmpegParser(AV_CODEC_ID_MPEG2VIDEO, bytes, packets));
  }
  std::printf("spl VES processor   %8.1f MB/s  (%llu headers, %llu pictures)\n", mb / ours,
              static_cast<unsigned long long>(counter.headers), static_cast<unsigned long long>(counter.pictures));
  std::printf("FFmpeg mpeg2 parser %8.1f MB/s  (%llu pictures)\n", mb / theirs, static_cast<unsigned long long>(packets));
  std::printf("ratio spl/FFmpeg    %8.2f\n", theirs / ours);
  return counter.pictures == packets ? 0 : 2;
}
