// Announcing every NAL unit of a large H.264 elementary stream, and telling
// its pictures apart, next to FFmpeg's H.264 parser (av_parser_parse2) over
// the same bytes in the same run. The stream is a fixture looped to at
// least 200 MB in a temporary folder, read into memory once; both sides
// parse it from memory in 1 MiB steps, and each side's best of three runs
// is reported.
//
//   spl_h264_bench [fixture.264] [megabytes]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "spl/base_event_parser.h"
#include "spl/base_notify.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/h264/h264_stream.h"
#include "spl/parser_processor.h"

namespace {

constexpr uint32_t kStep = 1 << 20;

using Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loops the fixture into a file of at least `megabytes` in a temporary
// folder, then reads that file back.
std::vector<uint8_t> MakeLargeStream(const std::vector<uint8_t>& fixture, size_t megabytes) {
  const auto dir = std::filesystem::temp_directory_path() / ("spl_h264_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "large.264";
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < megabytes << 20; written += fixture.size())
      out.write(reinterpret_cast<const char*>(fixture.data()), static_cast<std::streamsize>(fixture.size()));
  }
  std::vector<uint8_t> bytes = ReadFile(path.string());
  std::filesystem::remove_all(dir);
  return bytes;
}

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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Our processor, driven like the analysis session: each call gets the
// unconsumed bytes and up to 1 MiB more.
double RunOurs(const std::vector<uint8_t>& bytes, uint64_t& units, uint64_t& pictures) {
  Processor processor;
  Counter counter(processor.GetConsumer());
  processor.GetStream().AddListener(&counter);
  const auto start = Clock::now();
  size_t at = 0;
  size_t end = 0;
  while (true) {
    end = std::min(bytes.size(), end + kStep);
    const auto size = static_cast<uint32_t>(end - at);
    if (end == bytes.size()) {
      processor.ProcessLast(static_cast<int64_t>(at), bytes.data() + at, size);
      break;
    }
    processor.Process(static_cast<int64_t>(at), bytes.data() + at, size, false);
    at += processor.GetPending() ? size + processor.GetPending() : processor.GetProcessed();
  }
  const double seconds = Seconds(start);
  units = counter.units;
  pictures = counter.pictures;
  return seconds;
}

// FFmpeg's parser splits the same bytes into access units and reads their
// parameter sets and slice headers.
double RunFFmpeg(const std::vector<uint8_t>& bytes, uint64_t& packets) {
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  if (!parser || !context) {
    std::fprintf(stderr, "cannot create FFmpeg's H.264 parser\n");
    std::exit(1);
  }
  const auto start = Clock::now();
  size_t at = 0;
  for (;;) {
    const int size = static_cast<int>(std::min<size_t>(kStep, bytes.size() - at));
    uint8_t* out = nullptr;
    int outSize = 0;
    const int used = av_parser_parse2(parser, context, &out, &outSize, size ? bytes.data() + at : nullptr, size,
                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, static_cast<int64_t>(at));
    at += static_cast<size_t>(used);
    if (outSize > 0) ++packets;
    if (size == 0 && outSize == 0) break;
  }
  const double seconds = Seconds(start);
  av_parser_close(parser);
  avcodec_free_context(&context);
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
    theirs = std::min(theirs, RunFFmpeg(bytes, packets));
  }
  std::printf("spl H.264 processor %8.1f MB/s  (%llu NAL units, %llu pictures)\n", mb / ours,
              static_cast<unsigned long long>(units), static_cast<unsigned long long>(pictures));
  std::printf("FFmpeg h264 parser  %8.1f MB/s  (%llu pictures)\n", mb / theirs, static_cast<unsigned long long>(packets));
  std::printf("ratio spl/FFmpeg    %8.2f\n", theirs / ours);
  return pictures == packets ? 0 : 2;
}
