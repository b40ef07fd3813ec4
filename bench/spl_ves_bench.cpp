// Announcing every header of a large MPEG-2 video elementary stream, next to
// FFmpeg's MPEG-2 video parser (av_parser_parse2) over the same bytes in the
// same run. The stream is a fixture looped to at least 200 MB in a temporary
// folder, read into memory once; both sides parse it from memory in 1 MiB
// steps, and each side's best of three runs is reported.
//
//   spl_ves_bench [fixture.m2v] [megabytes]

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

#include "spl/base_notify.h"
#include "spl/parser_processor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"

namespace {

constexpr uint32_t kStep = 1 << 20;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loops the fixture into a file of at least `megabytes` in a temporary
// folder, then reads that file back.
std::vector<uint8_t> MakeLargeStream(const std::vector<uint8_t>& fixture, size_t megabytes) {
  const auto dir = std::filesystem::temp_directory_path() / ("spl_ves_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "large.m2v";
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < megabytes << 20; written += fixture.size())
      out.write(reinterpret_cast<const char*>(fixture.data()), static_cast<std::streamsize>(fixture.size()));
  }
  std::vector<uint8_t> bytes = ReadFile(path.string());
  std::filesystem::remove_all(dir);
  return bytes;
}

class Counter : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override {
    ++headers;
    if (source->GetState() == SPL_VES::PictureHdr) ++pictures;
  }
  uint64_t headers = 0;
  uint64_t pictures = 0;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Our processor, driven like the analysis session: each call gets the
// unconsumed bytes and up to 1 MiB more.
double RunOurs(const std::vector<uint8_t>& bytes, Counter& counter) {
  SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream> processor;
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
  return Seconds(start);
}

// FFmpeg's parser splits the same bytes into pictures and reads their headers.
double RunFFmpeg(const std::vector<uint8_t>& bytes, uint64_t& packets) {
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  if (!parser || !context) {
    std::fprintf(stderr, "cannot create FFmpeg's MPEG-2 video parser\n");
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
    theirs = std::min(theirs, RunFFmpeg(bytes, packets));
  }
  std::printf("spl VES processor   %8.1f MB/s  (%llu headers, %llu pictures)\n", mb / ours,
              static_cast<unsigned long long>(counter.headers), static_cast<unsigned long long>(counter.pictures));
  std::printf("FFmpeg mpeg2 parser %8.1f MB/s  (%llu pictures)\n", mb / theirs, static_cast<unsigned long long>(packets));
  std::printf("ratio spl/FFmpeg    %8.2f\n", theirs / ours);
  return counter.pictures == packets ? 0 : 2;
}
