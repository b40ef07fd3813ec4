#pragma once
// What the parser benchmarks share: a fixture looped into a large stream,
// our processor driven like the analysis session, and FFmpeg's parser for
// the same codec over the same bytes, each timed from memory.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "spl/parser_processor_base.h"

namespace parser_bench {

// Both sides get the data in steps of 1 MiB.
constexpr uint32_t kStep = 1 << 20;

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loops the fixture into a file of at least `megabytes` in a temporary
// folder, then reads that file back.
inline std::vector<uint8_t> MakeLargeStream(const std::vector<uint8_t>& fixture, size_t megabytes) {
  if (fixture.empty()) return {};
  const auto dir = std::filesystem::temp_directory_path() / ("spl_parser_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "large.es";
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < megabytes << 20; written += fixture.size())
      out.write(reinterpret_cast<const char*>(fixture.data()), static_cast<std::streamsize>(fixture.size()));
  }
  std::vector<uint8_t> bytes = ReadFile(path.string());
  std::filesystem::remove_all(dir);
  return bytes;
}

// Our processor, driven like the analysis session: each call gets the
// unconsumed bytes and up to 1 MiB more. Returns the seconds taken.
inline double RunProcessor(SPL::ParserProcessorBase& processor, const std::vector<uint8_t>& bytes) {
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

// FFmpeg's parser of the codec splits the same bytes into pictures and
// reads their headers; packets counts them. Returns the seconds taken.
inline double RunFFmpegParser(AVCodecID codec, const std::vector<uint8_t>& bytes, uint64_t& packets) {
  AVCodecParserContext* parser = av_parser_init(codec);
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  if (!parser || !context) {
    std::fprintf(stderr, "cannot create FFmpeg's parser for %s\n", avcodec_get_name(codec));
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

}  // namespace parser_bench
