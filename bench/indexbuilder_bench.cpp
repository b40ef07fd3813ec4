// Indexing large elementary video streams (MPEG-2, H.264, MPEG-4 Part 2,
// H.263), a program stream (MPEG-2 video with MPEG audio), a transport
// stream of H.264 and AAC and H.264 in a hand-built MPEG-4 systems
// transport stream through the Tarsenel component, next to the work FFmpeg
// does to list the same pictures and the I/O ceiling, all on the same file
// from the page cache in one run:
//   cat FILE > /dev/null
//   ffprobe -v error -select_streams v -show_frames -of csv FILE
//   ffprobe -v error -select_streams v -show_packets -of csv FILE
//   ffmpeg -v error -i FILE -map 0:v:0 -c copy -f null -
// Run it pinned to one core (`taskset -c N indexbuilder_bench`): cat and
// ffprobe inherit the pinning, so both sides share the core and processor
// time compares like wall time.
//
// Each elementary and program-stream file is a fixture looped to at least
// `megabytes` (default 220) in a temporary folder; the transport stream is
// looped by FFmpeg itself to at least `tsMegabytes` (default 1024;
// `ffmpeg -stream_loop N -c copy`, so counters and clocks run on), and
// ffprobe -show_frames reads only its first 200 MB. Every file is then
// dropped from the page cache and read into it afresh, so that all are
// cached alike whoever wrote them (bench/page_cache.h). Each file is indexed
// and read by cat five times in turn, the medians compared (processor time,
// and wall time beside it); each FFmpeg program runs once, as the goal
// against it is met many times over. Reported per file with the load
// average: MB/s of each, our share of cat (goal >= 50 %), ratio to
// -show_frames (goal >= 5) and to FFmpeg's demultiplexer alone (the copy to
// the null muxer: finding the video's packets, nothing more), memory (RSS
// before the run, its peak growth while indexing per GiB of input, and
// what stays after the indexer is released), how long opening
// the file takes (detection, and for a multiplex its pre-scan of up to
// 10 MB) and how long a cancel takes mid-run.
//
//   indexbuilder_bench [fixture | sl] [megabytes] [tsMegabytes]
//   (no fixture: the five formats, then the transport stream, then es_h264.264
//   in a hand-built MPEG-4 systems transport stream, looped; tsMegabytes 0:
//   no ffmpeg-looped transport stream)

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/looped_file.h"
#include "bench/page_cache.h"
#include "bench/process_memory.h"
#include "bench/spawned.h"
#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/module_loader.h"
#include "spl/tests/sl_ts_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

IMpgFileIndexator2* Create(HMODULE module) {
  IMpgFileIndexator2* indexer = nullptr;
  CoCreateInstanceFromModule(module, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                             reinterpret_cast<void**>(&indexer));
  return indexer;
}

bool Open(IMpgFileIndexator2* indexer, const fs::path& media, const fs::path& index) {
  Bstr m(media.string()), i(index.string());
  return indexer->put_InputMediaFile(m.Get()) == S_OK && indexer->put_OutputIndexFile(i.Get()) == S_OK;
}

double ProcessorSeconds() {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(self.ru_utime) + seconds(self.ru_stime);
}

// The largest resident set since the last ResetPeakRss (VmHWM), in KiB.
long PeakRssSinceResetKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Indexing {
  double wall = -1;  // whole file, opening included; negative on failure
  double cpu = 0;    // processor seconds of this process meanwhile
  double open = 0;   // the open alone (detection, pre-scan)
  int32_t pictures = 0;
  long rssBeforeKb = 0;
  long peakGrowthKb = 0;  // above rssBeforeKb while indexing
  long keptKb = 0;        // above rssBeforeKb once the indexer is released
};

Indexing IndexOnce(HMODULE module, const fs::path& media, const fs::path& index) {
  Indexing run;
  run.rssBeforeKb = bench_memory::CurrentRssKb();
  ResetPeakRss();
  const double cpu = ProcessorSeconds();
  IMpgFileIndexator2* indexer = Create(module);
  if (!indexer) return run;
  const auto start = Clock::now();
  const bool opened = Open(indexer, media, index);
  run.open = Since(start);
  HRESULT hr = opened ? indexer->StartIndexing() : E_FAIL;
  if (hr == S_OK) hr = indexer->WaitIndexingComplete();
  const double wall = Since(start);
  run.cpu = ProcessorSeconds() - cpu;
  run.peakGrowthKb = PeakRssSinceResetKb() - run.rssBeforeKb;
  indexer->get_AccessUnitsProcessed(&run.pictures);
  indexer->Release();
  run.keptKb = bench_memory::CurrentRssKb() - run.rssBeforeKb;
  if (hr == S_OK) run.wall = wall;
  return run;
}

// Milliseconds a cancel takes once the run is under way (20 ms in: the
// whole file takes longer than that).
double CancelLatency(HMODULE module, const fs::path& media, const fs::path& index) {
  IMpgFileIndexator2* indexer = Create(module);
  if (!indexer || !Open(indexer, media, index) || indexer->StartIndexing() != S_OK) return -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = Clock::now();
  indexer->CancelIndexing();
  const double ms = Since(start) * 1000;
  indexer->Release();
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

constexpr int kRuns = 5;

// Indexes `big` and reads it with cat kRuns times in turn, runs each
// ffprobe once (-show_frames over `framesFile`, which may be a head of
// `big`) and prints the figures; false when a run failed.
bool Measure(HMODULE module, const fs::path& big, const fs::path& framesFile, const fs::path& dir) {
  page_cache::ReadInFresh(big);
  if (framesFile != big) page_cache::ReadInFresh(framesFile);
  const double mb = double(fs::file_size(big)) / (1 << 20);
  const double framesMb = double(fs::file_size(framesFile)) / (1 << 20);
  std::vector<double> ourWall, ourCpu, catWall, catCpu, opens;
  Indexing last;
  long peakGrowthKb = 0, keptKb = 0;
  for (int run = 0; run < kRuns; ++run) {
    const spawned::Result cat = spawned::Run({"cat", big.string()}, true);
    catWall.push_back(cat.seconds);
    catCpu.push_back(cat.cpuSeconds);
    last = IndexOnce(module, big, dir / "big.vlmix");
    if (last.wall < 0) {
      std::fprintf(stderr, "indexing %s failed\n", big.c_str());
      return false;
    }
    ourWall.push_back(last.wall);
    ourCpu.push_back(last.cpu);
    opens.push_back(last.open);
    peakGrowthKb = std::max(peakGrowthKb, last.peakGrowthKb);
    keptKb = std::max(keptKb, last.keptKb);
  }
  spawned::Result probes[2];
  const char* kinds[2] = {"-show_frames", "-show_packets"};
  for (int i = 0; i < 2; ++i) {
    probes[i] = spawned::Run({"ffprobe", "-v", "error", "-select_streams", "v", kinds[i], "-of", "csv",
                              (i == 0 ? framesFile : big).string()},
                             true);
    if (probes[i].status != 0) {
      std::fprintf(stderr, "ffprobe %s failed\n", kinds[i]);
      return false;
    }
  }
  // Informative: a demultiplexer that cannot read the input leaves it out.
  const spawned::Result copy = spawned::Run(
      {"ffmpeg", "-v", "error", "-i", big.string(), "-map", "0:v:0", "-c", "copy", "-f", "null", "-"}, true);
  const double cancelMs = CancelLatency(module, big, dir / "cancel.vlmix");

  const double ours = Median(ourCpu), cat = Median(catCpu);
  const double framesRate = framesMb / probes[0].cpuSeconds, packetsRate = mb / probes[1].cpuSeconds;
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("load average            %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("Tarsenel index          %8.1f MB/s  (wall %.1f MB/s; %d pictures)\n", mb / ours, mb / Median(ourWall),
              last.pictures);
  std::printf("cat > /dev/null         %8.1f MB/s  (wall %.1f MB/s)\n", mb / cat, mb / Median(catWall));
  std::printf("ffprobe -show_frames    %8.1f MB/s  over %.0f MB, peak RSS %.1f MB\n", framesRate, framesMb,
              probes[0].maxRssKb / 1024.0);
  std::printf("ffprobe -show_packets   %8.1f MB/s  peak RSS %.1f MB\n", packetsRate, probes[1].maxRssKb / 1024.0);
  std::printf("share of cat            %7.0f %%  (goal >= 50 %%; wall %.0f %%)\n", 100 * cat / ours,
              100 * Median(catWall) / Median(ourWall));
  std::printf("ratio to -show_frames   %8.2f  (goal >= 5)\n", (mb / ours) / framesRate);
  std::printf("ratio to -show_packets  %8.2f\n", (mb / ours) / packetsRate);
  if (copy.status == 0 && copy.cpuSeconds > 0)
    std::printf("ratio to ffmpeg -c copy %8.2f  (ffmpeg %.1f MB/s)\n", copy.cpuSeconds / ours, mb / copy.cpuSeconds);
  else
    std::printf("ratio to ffmpeg -c copy      n/a  (ffmpeg could not read the input)\n");
  std::printf("memory                  %.1f MiB before, peak %.1f MiB more (%.1f MiB per GiB), %.1f MiB kept after release\n",
              last.rssBeforeKb / 1024.0, peakGrowthKb / 1024.0, peakGrowthKb / 1024.0 / (mb / 1024), keptKb / 1024.0);
  std::printf("open and pre-scan        %8.1f ms\n", Median(opens) * 1000);
  std::printf("cancel latency          %8.1f ms  (goal < 100 ms)\n", cancelMs);
  return true;
}

// Benchmarks one fixture looped to `megabytes`; false when a run failed.
bool BenchOne(HMODULE module, const std::string& fixture, uint64_t megabytes) {
  const std::vector<uint8_t> pattern = looped_file::ReadFile(fixture);
  if (pattern.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return false;
  }
  const fs::path dir = fs::temp_directory_path() / ("indexbuilder_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path big = dir / ("big" + fs::path(fixture).extension().string());
  looped_file::WriteLooped(big, pattern, megabytes << 20);
  std::printf("\n%.1f MB (%s looped)\n", double(fs::file_size(big)) / (1 << 20), fixture.c_str());
  const bool ok = Measure(module, big, big, dir);
  fs::remove_all(dir);
  return ok;
}

// Copies the first `bytes` of from into to.
void WriteHead(const fs::path& from, const fs::path& to, uint64_t bytes) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (uint64_t left = bytes; left > 0 && in;) {
    in.read(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(left, block.size())));
    out.write(block.data(), in.gcount());
    left -= static_cast<uint64_t>(in.gcount());
  }
}

bool BenchTransport(HMODULE module, const std::string& fixture, uint64_t megabytes) {
  const fs::path dir = fs::temp_directory_path() / ("indexbuilder_bench_ts_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path big = dir / "big.ts";
  // -stream_loop N plays the input N + 1 times; FFmpeg's own packets are a
  // little smaller than the fixture's, hence one loop more.
  const uint64_t loops = (megabytes << 20) / std::max<uint64_t>(fs::file_size(fixture), 1) + 1;
  const spawned::Result made = spawned::Run({"ffmpeg", "-v", "error", "-stream_loop", std::to_string(loops), "-i",
                                             fixture, "-c", "copy", "-f", "mpegts", "-y", big.string()});
  if (made.status != 0 || !fs::exists(big)) {
    std::fprintf(stderr, "ffmpeg could not loop %s\n", fixture.c_str());
    fs::remove_all(dir);
    return false;
  }
  const fs::path head = dir / "head.ts";
  WriteHead(big, head, uint64_t{200} << 20);
  std::printf("\n%.1f MB transport stream (%s looped by ffmpeg)\n", double(fs::file_size(big)) / (1 << 20),
              fixture.c_str());
  const bool ok = Measure(module, big, head, dir);
  fs::remove_all(dir);
  return ok;
}

// The H.264 fixture carried as MPEG-4 systems content (SL packets of
// length-prefixed NAL units in a transport stream, which no muxer at hand
// writes), built here and looped like the elementary fixtures.
bool BenchSL(HMODULE module, const std::string& fixture, uint64_t megabytes) {
  const std::vector<uint8_t> annexB = looped_file::ReadFile(fixture);
  // One access unit per picture: the units up to and including each slice
  // (the fixture has one slice per picture).
  std::vector<std::vector<uint8_t>> units(1);
  for (const std::vector<uint8_t>& nal : spl_test::NalUnitsOf(annexB)) {
    units.back().insert(units.back().end(), {0, 0, 0, 1});
    units.back().insert(units.back().end(), nal.begin(), nal.end());
    const uint8_t type = nal.empty() ? 0 : nal[0] & 0x1F;
    if (type == 1 || type == 5) units.emplace_back();
  }
  units.pop_back();
  const fs::path dir = fs::temp_directory_path() / ("indexbuilder_bench_sl_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path sl = dir / "sl.ts";
  const std::vector<uint8_t> ts = spl_test::BuildSLTransportStream(units).ts;
  std::ofstream(sl, std::ios::binary).write(reinterpret_cast<const char*>(ts.data()), static_cast<std::streamsize>(ts.size()));
  const bool ok = BenchOne(module, sl.string(), megabytes);
  fs::remove_all(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = VELORAN_TESTDATA_DIR;
  // "sl": only the MPEG-4 systems transport stream.
  const bool slOnly = argc > 1 && std::string(argv[1]) == "sl";
  const std::vector<std::string> fixtures =
      slOnly ? std::vector<std::string>{}
      : argc > 1 ? std::vector<std::string>{argv[1]}
               : std::vector<std::string>{data + "/ves_mpeg2.m2v", data + "/es_h264.264", data + "/es_mpeg4.m4v",
                                          data + "/ps_mp2.vob", data + "/es_h263.263"};
  const uint64_t megabytes = argc > 2 ? std::stoull(argv[2]) : 220;
  const uint64_t tsMegabytes = slOnly ? 0 : argc > 3 ? std::stoull(argv[3]) : 1024;
  HMODULE module = CoLoadLibrary(TARSENEL_PATH);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", TARSENEL_PATH, CoLastLoadError().c_str());
    return 1;
  }
  bool ok = true;
  for (const std::string& fixture : fixtures) ok = BenchOne(module, fixture, megabytes) && ok;
  if (tsMegabytes > 0) ok = BenchTransport(module, data + "/ts_h264_aac.ts", tsMegabytes) && ok;
  if (argc <= 1 || slOnly) ok = BenchSL(module, data + "/es_h264.264", megabytes) && ok;
  CoFreeLibrary(module);
  return ok ? 0 : 1;
}
