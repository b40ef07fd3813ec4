// The main window's whole-store passes over a large transport stream: the
// stream table with its programmes, the tree's filter, the three report
// checks, the overhead figure and the three Times Dynamics curves, next to
// FFmpeg demultiplexing the same file (av_read_frame over every packet) in
// the same run. Each pass runs over the elements of a quarter, a half and
// the whole stream, so that its time per element shows it grows linearly.
//
// The stream is a fixture looped to `megabytes` (default 256) in a
// temporary folder and parsed by the analysis session. A synthetic store of
// `pes` (default 1,000,000) PES packets whose Complementary stream ends after
// the first 100 is the interleave curve's worst case, run at a quarter, a
// half and the whole. Each figure is the best of three runs.
//
//   analyser_streams_bench [megabytes] [pes] [fixture.ts]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "analyser/model/analysis_session.h"
#include "analyser/model/container_elements.h"
#include "analyser/shell/stream_filter.h"
#include "analyser/shell/stream_info.h"
#include "analyser/shell/stream_table.h"
#include "analyser/shell/time_series.h"
#include "analyser/shell/transport_checks.h"
#include "bench/looped_file.h"

namespace {

namespace fs = std::filesystem;
using looped_file::ReadFile;
using looped_file::WriteLooped;
using Clock = std::chrono::steady_clock;

double BestOfThree(const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// FFmpeg reading every packet of the file.
double FFmpegDemux(const std::string& path) {
  return BestOfThree([&] {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::exit(1);
    avformat_find_stream_info(format, nullptr);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) av_packet_unref(packet);
    av_packet_free(&packet);
    avformat_close_input(&format);
  });
}

struct Pass {
  const char* name;
  std::function<void(CElementStore&, const StreamTable&)> run;
};

TimesQuery Query(TimesMode mode, const StreamTable& table) {
  TimesQuery q;
  q.kind = table.kind;
  q.mode = mode;
  q.base = TimesStream{table.entries[0].key, table.entries[0].streamId, 0};
  if (table.entries.size() > 1) q.complementary = TimesStream{table.entries[1].key, table.entries[1].streamId, 0};
  return q;
}

const std::vector<Pass> kPasses = {
    {"stream table and programmes",
     [](CElementStore& s, const StreamTable& t) { GroupPrograms(s, BuildStreamTable(s, t.kind)); }},
    {"tree filter",
     [](CElementStore& s, const StreamTable& t) {
       ApplyStreamChecks(s, t, TreeChecks{true, true, std::vector<std::array<bool, 3>>(t.entries.size(), {true, true, false})});
     }},
    {"report: counters", [](CElementStore& s, const StreamTable& t) { CheckContinuity(s, t.Keys()); }},
    {"report: start indicators", [](CElementStore& s, const StreamTable& t) { CheckStartIndicators(s, t.Keys()); }},
    {"report: Delta PCR", [](CElementStore& s, const StreamTable& t) { CheckPcrIntervals(s, t.Keys()); }},
    {"overhead", [](CElementStore& s, const StreamTable& t) { OverheadText(s, t, 1); }},
    {"times: interleave",
     [](CElementStore& s, const StreamTable& t) { CollectTimeSeries(s, Query(TimesMode::kInterleave, t)); }},
    {"times: Dynamic PTS/DTS",
     [](CElementStore& s, const StreamTable& t) { CollectTimeSeries(s, Query(TimesMode::kDynamicPtsDts, t)); }},
    {"times: Dynamic PCR",
     [](CElementStore& s, const StreamTable& t) { CollectTimeSeries(s, Query(TimesMode::kDynamicPcr, t)); }},
};

// ns per element of each pass over the store of a looped file, and the
// whole pass against FFmpeg's demultiplexing of that file.
void RunLooped(const fs::path& path, const char* label) {
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  if (FAILED(source.Open(path.string())) || FAILED(session.Open(&source, &store)) || session.Parse({}) != S_FALSE) {
    std::fprintf(stderr, "cannot parse %s\n", path.c_str());
    std::exit(1);
  }
  const StreamTable table = BuildStreamTable(store, session.GetStreamKind());
  if (table.entries.empty()) {
    std::fprintf(stderr, "no streams in %s\n", path.c_str());
    std::exit(1);
  }
  const double ffmpeg = FFmpegDemux(path.string());
  const int64_t count = store.Count();
  std::printf("%s: %.0f MB, %lld elements, %zu streams; FFmpeg demuxes it in %.1f ms\n", label,
              double(fs::file_size(path)) / (1 << 20), static_cast<long long>(count), table.entries.size(),
              ffmpeg * 1e3);
  for (const Pass& pass : kPasses) {
    const double seconds = BestOfThree([&] { pass.run(store, table); });
    std::printf("  %-28s %9.1f ms %7.1f ns/element  %6.3f of FFmpeg's time\n", pass.name, seconds * 1e3,
                seconds * 1e9 / double(count), seconds / ffmpeg);
  }
  store.Clear();
}

// Base packets all through, Complementary packets only among the first 100:
// every later Base packet looks for a next Complementary packet in vain.
void RunInterleaveWorstCase(int64_t packets) {
  CElementStore store;
  for (int64_t i = 0; i < packets; ++i) {
    SPL_PS::PSPesPacket h;
    h.stream_id = i < 100 && i % 2 ? 0xC0 : 0xE0;
    h.has_PTS = 1;
    h.PTS = i * 1800;
    store.Append(i * 2048, std::make_unique<CPSPesPacketElement>(i * 2048, h));
  }
  TimesQuery q;
  q.kind = CAnalysisSession::kStreamProgram;
  q.base = TimesStream{0xE0, 0xE0, 0};
  q.complementary = TimesStream{0xC0, 0xC0, 0};
  int64_t points = 0;
  const double seconds = BestOfThree([&] { points = CollectTimeSeries(store, q).Count(); });
  std::printf("  %9lld PES packets: %8.1f ms %7.1f ns/packet (%lld points)\n", static_cast<long long>(packets),
              seconds * 1e3, seconds * 1e9 / double(packets), static_cast<long long>(points));
  store.Clear();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 256;
  const int64_t pes = argc > 2 ? std::stoll(argv[2]) : 1'000'000;
  const std::string fixture = argc > 3 ? argv[3] : std::string(VELORAN_TESTDATA_DIR) + "/ts_two_programs.ts";
  const std::vector<uint8_t> ts = ReadFile(fixture);
  if (ts.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return 1;
  }
  av_log_set_level(AV_LOG_QUIET);
  const fs::path dir = fs::temp_directory_path() / ("analyser_streams_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const char* labels[] = {"a quarter", "a half", "the whole"};
  for (int part = 0; part < 3; ++part) {
    const fs::path path = dir / "looped.ts";
    WriteLooped(path, ts, (megabytes << 20) >> (2 - part));
    RunLooped(path, labels[part]);
    fs::remove(path);
  }
  fs::remove_all(dir);
  std::printf("interleave, Complementary stream ending early:\n");
  for (int part = 0; part < 3; ++part) RunInterleaveWorstCase(pes >> (2 - part));
  return 0;
}
