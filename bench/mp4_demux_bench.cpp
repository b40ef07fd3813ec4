// The MP4 demultiplexer's track parser and sample delivery on a long file:
//  - the parse (box tree, sample index, the kind of every video sample,
//    media types) through the file source's reader against ffprobe listing
//    the same file's packets, in one run from the page cache:
//      ffprobe -v error -show_packets FILE
//    goal: at most 1.0 of ffprobe's wall time;
//  - the delivery of every sample from memory (start codes, parameter sets
//    before sync samples, ADTS headers), in MB/s next to memcpy of the same
//    samples' bytes.
// Best of three runs each; the process's peak RSS at the end.
//
//   mp4_demux_bench [seconds]   (default 1800)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/file_async_reader.h"
#include "bench/long_mp4.h"
#include "bench/spawned.h"
#include "mp4demux/mp4_data_dispatcher.h"
#include "mp4demux/mp4_demuxer_params.h"
#include "mp4demux/mp4_parser.h"

namespace {

namespace fs = std::filesystem;
using namespace mp4demux;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes every sample as a pin would take one in place: it looks at it.
class CountingOutput final : public IMP4SampleOutput {
 public:
  bool IsConnected() const override { return true; }
  HRESULT Deliver(const uint8_t* data, uint32_t size, REFERENCE_TIME, REFERENCE_TIME, double, MP4Delivery) override {
    bytes += size;
    check += size ? data[size - 1] : 0;
    return S_OK;
  }
  uint64_t bytes = 0;
  uint64_t check = 0;
};

double ParseOnce(const fs::path& file, CMP4Parser& parser, tagMP4DemuxerParams& params) {
  const auto start = Clock::now();
  bench::FileAsyncReader reader(file);
  if (!reader.Ok() || parser.Parse(&reader, &params) != S_OK) return -1;
  return Since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "1800";
  const fs::path dir = fs::temp_directory_path() / ("mp4_demux_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "long.mp4";
  if (!bench::MakeLongMp4(file, seconds)) {
    fs::remove_all(dir);
    return 1;
  }

  CMP4Parser parser;
  tagMP4DemuxerParams params{};
  params.adts = 1;
  double ours = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double s = ParseOnce(file, parser, params);
    if (s < 0) {
      std::fprintf(stderr, "the file could not be parsed\n");
      fs::remove_all(dir);
      return 1;
    }
    ours = std::min(ours, s);
  }
  const double theirs = bench::FfprobeShowPacketsSeconds(file);
  if (theirs < 0) {
    fs::remove_all(dir);
    return 1;
  }

  // The delivery over the whole file in memory, in one buffer.
  std::vector<uint8_t> bytes(fs::file_size(file));
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::vector<CountingOutput> outputs(parser.GetOutputTracks().size());
  std::vector<MP4StreamCursor> cursors(outputs.size());
  std::vector<MP4StreamCursor*> streams;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const MP4OutputTrack& t = parser.GetOutputTracks()[i];
    cursors[i].trackID = t.trackID;
    cursors[i].output = &outputs[i];
    cursors[i].tag = t.tag;
    cursors[i].nalLengthSize = t.nalLengthSize;
    cursors[i].startOffset = t.firstSampleOffset;
    streams.push_back(&cursors[i]);
  }
  CDataDispatcher dispatcher(parser, &params);
  dispatcher.SetStreams(streams);
  double delivery = 1e9;
  uint64_t sampleBytes = 0;
  for (int run = 0; run < 3; ++run) {
    std::vector<uint8_t> copy = bytes;  // the delivery rewrites H.264 length fields in place
    for (CountingOutput& o : outputs) o = CountingOutput();
    parser.Rewind();
    const auto start = Clock::now();
    uint32_t used = 0;
    dispatcher.Dispatch(0, copy.data(), static_cast<uint32_t>(copy.size()), &used);
    delivery = std::min(delivery, Since(start));
  }
  // memcpy of the same samples, one by one, into one output buffer.
  std::vector<uint8_t> sink(bytes.size());
  double copying = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    sampleBytes = 0;
    for (const auto& [offset, r] : parser.GetSamplesTable().GetSamples()) {
      std::memcpy(sink.data() + sampleBytes, bytes.data() + offset, r->size);
      sampleBytes += r->size;
    }
    copying = std::min(copying, Since(start));
  }
  uint64_t delivered = 0;
  for (const CountingOutput& o : outputs) delivered += o.bytes;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("file: %.1f MB, %zu samples\n", static_cast<double>(bytes.size()) / 1e6,
              parser.GetSamplesTable().GetSamples().size());
  std::printf("parse (tree, index, frame kinds, media types): %.3f s\n", ours);
  std::printf("ffprobe -show_packets:                          %.3f s\n", theirs);
  std::printf("ratio: %.3f of ffprobe's time (goal: at most 1.0)\n", ours / theirs);
  std::printf("delivery of every sample: %.0f MB/s (%.1f MB delivered)\n",
              static_cast<double>(sampleBytes) / 1e6 / delivery, static_cast<double>(delivered) / 1e6);
  std::printf("memcpy of the same bytes: %.0f MB/s\n", static_cast<double>(sampleBytes) / 1e6 / copying);
  std::printf("peak RSS: %ld MB\n", usage.ru_maxrss / 1024);
  fs::remove_all(dir);
  return 0;
}
