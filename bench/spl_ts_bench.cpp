// Demultiplexing a large transport stream, next to FFmpeg demultiplexing
// the same file (`ffmpeg -i big.ts -map 0 -c copy -f null -`) in the same
// run. The stream is a fixture looped by FFmpeg (`-stream_loop … -c copy`)
// to at least `megabytes` (default 1100) in a temporary folder.
//
// Ours runs as the analysis session does: the file read from disk in steps
// of 1,048,575 bytes into one 4.5 MB buffer, a pre-scan until every PID has
// found its format, then the parse from the start with a listener that
// counts packets, PES headers and the elementary streams' headers. Reported:
// MB/s of the parse, the peak RSS of each side (ours is this process, which
// holds only the read buffer and the streams' own buffers), and the ratio.
// Each side's best of three runs.
//
//   spl_ts_bench [fixture.ts] [megabytes]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/spawned.h"
#include "spl/base_notify.h"
#include "spl/buffer_sequential.h"
#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/ts/ts_transport_stream.h"
#include "spl/ts/ts_transport_stream_parser.h"
#include "spl/ts/ts_transport_stream_parser_consumer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using TSProcessor = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                         SPL_TS::TSTransportStream>;

constexpr uint32_t kReadChunk = 0xFFFFF;
constexpr uint32_t kBufferCapacity = 4'500'000;
constexpr int64_t kPrescanLimit = 10'000'000;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using Spawned = spawned::Result;
using spawned::Run;

// Counts what the session's consumers would hear. Sources are told apart by
// address, so the count costs little beside the parse.
class Counter : public SPL::BaseNotify {
 public:
  explicit Counter(SPL_TS::TSTransportStream* transport = nullptr) : transport_(transport) {}

  void Notify(SPL::StreamStateHelper* source) override {
    if (source == transport_) {
      if (transport_->GetStateValue() == SPL_TS::TransportStream_Packet) ++packets;
      if (transport_->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return;
      if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(transport_->GetNewPIDStream())) {
        programs_.push_back(&pid->GetProgramStream());
        pid->GetProgramStream().AddListener(this);
      }
      return;
    }
    for (SPL_PS::PSProgramStream* ps : programs_) {
      if (source != ps) continue;
      if (ps->GetStateValue() == SPL_PS::ProgramStream_PesPacket) ++pesHeaders;
      if (ps->GetStateValue() != SPL_PS::ProgramStream_NewStream || !ps->GetNewStream()) return;
      if (auto* inner = dynamic_cast<SPL::StreamStateHelper*>(ps->GetNewStream()->GetInnerStream()))
        inner->AddListener(this);
      return;
    }
    ++esHeaders;
  }
  uint64_t packets = 0;
  uint64_t pesHeaders = 0;
  uint64_t esHeaders = 0;

 private:
  SPL_TS::TSTransportStream* transport_;
  std::vector<SPL_PS::PSProgramStream*> programs_;
};

// Reads the file from `from` in session-sized steps through the processor;
// stops early when done() says so (the pre-scan).
template <class Done>
void ReadThrough(const fs::path& path, TSProcessor& processor, SPL::BufferSequential& buffer, Done done) {
  std::ifstream in(path, std::ios::binary);
  buffer.Clear();
  int64_t position = 0;
  for (;;) {
    const uint32_t want = std::min<uint32_t>(kReadChunk, buffer.GetFreeSize());
    in.read(reinterpret_cast<char*>(buffer.GetWritePtr()), want);
    const auto got = static_cast<uint32_t>(in.gcount());
    buffer.Commit(got);
    position += got;
    const auto size = static_cast<uint32_t>(buffer.GetDataSize());
    const int64_t offset = position - size;
    if (got < want) {
      processor.ProcessLast(offset, buffer.GetReadPtr(), size);
      return;
    }
    processor.Process(offset, buffer.GetReadPtr(), size, false);
    if (const uint32_t pending = processor.GetPending()) {
      buffer.Clear();
      in.seekg(pending, std::ios::cur);
      position += pending;
    } else {
      buffer.Consume(static_cast<int32_t>(std::min(processor.GetProcessed(), size)));
    }
    if (buffer.GetFreeSize() < buffer.GetCapacity() / 8) buffer.Compact();
    if (done(position)) return;
  }
}

double RunOurs(const fs::path& path, uint8_t packetSize, Counter& counter) {
  auto processor = std::make_unique<TSProcessor>();
  processor->GetConsumer().SetPacketSize(packetSize);
  processor->GetParser().SetPacketSize(packetSize);
  counter = Counter(&processor->GetStream());
  processor->GetStream().AddListener(&counter);
  SPL::BufferSequential buffer(kBufferCapacity);
  ReadThrough(path, *processor, buffer, [&](int64_t position) {
    return processor->GetStream().IsDetected(false) || position > kPrescanLimit;
  });
  processor->GetStream().ResetDetection();
  processor->Reset();
  counter.packets = counter.pesHeaders = counter.esHeaders = 0;
  const auto start = Clock::now();
  ReadThrough(path, *processor, buffer, [](int64_t) { return false; });
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fixture = argc > 1 ? argv[1] : std::string(VELORAN_TESTDATA_DIR) + "/ts_mpeg2_mp2.ts";
  const uint64_t megabytes = argc > 2 ? std::stoull(argv[2]) : 1100;
  const uint64_t fixtureSize = fs::exists(fixture) ? fs::file_size(fixture) : 0;
  if (fixtureSize == 0) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("spl_ts_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path big = dir / "big.ts";
  const uint64_t loops = (megabytes << 20) / fixtureSize + 1;
  const Spawned made = Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-stream_loop",
                            std::to_string(loops), "-i", fixture, "-map", "0", "-c", "copy", "-f", "mpegts",
                            big.string()});
  if (made.status != 0 || !fs::exists(big)) {
    std::fprintf(stderr, "ffmpeg could not loop %s\n", fixture.c_str());
    fs::remove_all(dir);
    return 1;
  }
  const uint64_t bigSize = fs::file_size(big);
  const double mb = double(bigSize) / (1 << 20);

  // The packet size, as the session's probe finds it.
  std::vector<uint8_t> head(kReadChunk);
  std::ifstream(big, std::ios::binary).read(reinterpret_cast<char*>(head.data()), kReadChunk);
  SPL_TS::TSStreamDescriptor probe;
  if (!probe.Detect(head.data(), kReadChunk)) {
    std::fprintf(stderr, "%s is no transport stream\n", big.c_str());
    fs::remove_all(dir);
    return 1;
  }
  std::printf("transport stream: %.1f MB (%s looped %llu times), %d-byte packets\n", mb, fixture.c_str(),
              static_cast<unsigned long long>(loops), probe.GetPacketSize());

  double ours = 1e30, theirs = 1e30;
  long theirRss = 0;
  Counter counter;
  for (int run = 0; run < 3; ++run) {
    ours = std::min(ours, RunOurs(big, static_cast<uint8_t>(probe.GetPacketSize()), counter));
    const Spawned ffmpeg = Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", big.string(), "-map",
                                "0", "-c", "copy", "-f", "null", "-"});
    if (ffmpeg.status != 0) {
      std::fprintf(stderr, "ffmpeg failed to demultiplex %s\n", big.c_str());
      fs::remove_all(dir);
      return 1;
    }
    theirs = std::min(theirs, ffmpeg.seconds);
    theirRss = std::max(theirRss, ffmpeg.maxRssKb);
  }
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  fs::remove_all(dir);

  std::printf("spl TS demultiplexer %8.1f MB/s  peak RSS %6.1f MB  (%llu packets, %llu PES headers, %llu ES headers)\n",
              mb / ours, self.ru_maxrss / 1024.0, static_cast<unsigned long long>(counter.packets),
              static_cast<unsigned long long>(counter.pesHeaders), static_cast<unsigned long long>(counter.esHeaders));
  std::printf("FFmpeg -c copy -f null %6.1f MB/s  peak RSS %6.1f MB\n", mb / theirs, theirRss / 1024.0);
  std::printf("ratio spl/FFmpeg     %8.2f\n", theirs / ours);
  // Every packet of the file, the last one too.
  return counter.packets == bigSize / static_cast<uint64_t>(probe.GetPacketSize()) ? 0 : 2;
}
