// Announcing every NAL unit of a large H.264 elementary stream, and telling
// its pictures apart, next to FFmpeg's H.264 parser (av_parser_parse2) over
// the same bytes in the same run. The stream is a fixture looped to at
// least 200 MB in a temporary folder, read into memory once; both sides
// parse it from memory in 1 MiB steps, and each side's best of three runs
// is reported.
//
//   spl_h264_bench [fixture.264] [megabytes]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/parser_bench.h"
#include "spl/base_event_parser.h"
#include "spl/base_notify.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/h264/h264_stream.h"
#include "spl/parser_processor.h"

namespace {

using namespace parser_bench;
using Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;

// Counts the units and, through the picture tracker, the pictures.
class Counter : public SPL::BaseNotify {
 public:
  explicit Counter(const SPL_H264::H264ParserConsumer& consumer) : consumer_(&consumer) {}
  void Notify(SPL::StreamStateHelper* source) override {
    ++units;
    auto* event = dynamic_cast<SPL::BaseEventParser<SPL_H264::H264HdrSlice>*>(source->GetEvent());
    if (!event) return;
    const SPL_H264::H264HdrSlice& slice = *event->GetHeader();
    const auto& sets = consumer_->GetParameterSets();
    slices_.AddSlice(slice, *sets.GetSeqParSet(sets.GetPictParSet(slice.pic_parameter_set_id)->seq_parameter_set_id));
    if (slices_.IsNewPicture()) ++pictures;
  }
  uint64_t units = 0;
  uint64_t pictures = 0;

 private:
  const SPL_H264::H264ParserConsumer* consumer_;
  SPL_H264::H264StateSlices slices_;
};

// Our processor with a counter as its listener.
double RunOurs(const std::vector<uint8_t>& bytes, uint64_t& units, uint64_t& pictures) {
  Processor processor;
  Counter counter(processor.GetConsumer());
  processor.GetStream().AddListener(&counter);
  const double seconds = RunProcessor(processor, bytes);
  units = counter.units;
  pictures = counter.pictures;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fixture = argc > 1 ? argv[1] : std::string(VELORAN_TESTDATA_DIR) + "/es_h264.264";
  const size_t megabytes = argc > 2 ? std::stoul(argv[2]) : 200;
  const std::vector<uint8_t> small = ReadFile(fixture);
  if (small.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = MakeLargeStream(small, megabytes);
  const double mb = double(bytes.size()) / (1 << 20);
  std::printf("H.264 ES: %.1f MB (%s looped)\n", mb, fixture.c_str());

  double ours = 1e30, theirs = 1e30;
  uint64_t units = 0, pictures = 0, packets = 0;
  for (int run = 0; run < 3; ++run) {
    packets = 0;
    ours = std::min(ours, RunOurs(bytes, units, pictures));
    theirs = std::min(theirs, RunFFmpegParser(AV_CODEC_ID_H264, bytes, packets));
  }
  std::printf("spl H.264 processor %8.1f MB/s  (%llu NAL units, %llu pictures)\n", mb / ours,
              static_cast<unsigned long long>(units), static_cast<unsigned long long>(pictures));
  std::printf("FFmpeg h264 parser  %8.1f MB/s  (%llu pictures)\n", mb / theirs, static_cast<unsigned long long>(packets));
  std::printf("ratio spl/FFmpeg    %8.2f\n", theirs / ours);
  return pictures == packets ? 0 : 2;
}
