// Indexing large elementary video streams (MPEG-2, H.264, MPEG-4 Part 2,
// H.263) and a program stream (MPEG-2 video with MPEG audio) through the Tarsenel
// component, next to the work FFmpeg does to list the
// same pictures and the I/O ceiling, all on the same file from the page
// cache in one run:
//   cat FILE > /dev/null
//   ffprobe -v error -select_streams v -show_frames -of csv FILE
//   ffprobe -v error -select_streams v -show_packets -of csv FILE
// Each file is a fixture looped to at least `megabytes` (default 220) in a
// temporary folder. Reported per file: MB/s of each, our ratios to them, our
// peak RSS so far (this process: the component's buffer and its entries,
// 48 bytes per picture while indexing; flat when it hardly grows from one
// format to the next), how long opening the file takes (detection, and for
// a multiplex its pre-scan of up to 10 MB) and how long a cancel takes
// mid-run. Each side's best of three runs.
//
// Then a transport stream of H.264 and AAC of at least `tsMegabytes`
// (default 1024), looped by FFmpeg itself (`ffmpeg -stream_loop N -c copy`,
// so counters and clocks run on), once each: cat and ffprobe -show_packets
// over the whole file, ffprobe -show_frames over its first 200 MB, the
// open (the pre-scan of the transport stream) on its own, and peak RSS.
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
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/looped_file.h"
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

// Seconds to index the whole file (opening it included; *openSeconds: the
// open alone), or a negative value on failure.
double IndexOnce(HMODULE module, const fs::path& media, const fs::path& index, int32_t* pictures,
                 double* openSeconds) {
  IMpgFileIndexator2* indexer = Create(module);
  if (!indexer) return -1;
  const auto start = Clock::now();
  const bool opened = Open(indexer, media, index);
  *openSeconds = Since(start);
  HRESULT hr = opened ? indexer->StartIndexing() : E_FAIL;
  if (hr == S_OK) hr = indexer->WaitIndexingComplete();
  const double seconds = Since(start);
  indexer->get_AccessUnitsProcessed(pictures);
  indexer->Release();
  return hr == S_OK ? seconds : -1;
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
  const double mb = double(fs::file_size(big)) / (1 << 20);
  std::printf("\n%.1f MB (%s looped)\n", mb, fixture.c_str());

  double ours = 1e30, cat = 1e30, frames = 1e30, packets = 1e30, open = 1e30;
  long ffprobeRss = 0;
  int32_t pictures = 0;
  for (int run = 0; run < 3; ++run) {
    cat = std::min(cat, spawned::Run({"cat", big.string()}, true).seconds);
    double openSeconds = 0;
    const double seconds = IndexOnce(module, big, dir / "big.vlmix", &pictures, &openSeconds);
    open = std::min(open, openSeconds);
    if (seconds < 0) {
      std::fprintf(stderr, "indexing %s failed\n", big.c_str());
      fs::remove_all(dir);
      return false;
    }
    ours = std::min(ours, seconds);
    for (const char* what : {"-show_frames", "-show_packets"}) {
      const spawned::Result probe = spawned::Run(
          {"ffprobe", "-v", "error", "-select_streams", "v", what, "-of", "csv", big.string()}, true);
      if (probe.status != 0) {
        std::fprintf(stderr, "ffprobe %s failed\n", what);
        fs::remove_all(dir);
        return false;
      }
      double& best = std::string(what) == "-show_frames" ? frames : packets;
      best = std::min(best, probe.seconds);
      ffprobeRss = std::max(ffprobeRss, probe.maxRssKb);
    }
  }
  const double cancelMs = CancelLatency(module, big, dir / "cancel.vlmix");
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  fs::remove_all(dir);

  std::printf("Tarsenel index          %8.1f MB/s  peak RSS %6.1f MB  (%d pictures, %.1f MB of entries)\n", mb / ours,
              self.ru_maxrss / 1024.0, pictures, pictures * 48.0 / (1 << 20));
  std::printf("cat > /dev/null         %8.1f MB/s\n", mb / cat);
  std::printf("ffprobe -show_frames    %8.1f MB/s  peak RSS %6.1f MB (either ffprobe)\n", mb / frames,
              ffprobeRss / 1024.0);
  std::printf("ffprobe -show_packets   %8.1f MB/s\n", mb / packets);
  std::printf("ratio to -show_frames   %8.2f  (goal >= 5)\n", frames / ours);
  std::printf("ratio to -show_packets  %8.2f\n", packets / ours);
  std::printf("share of cat            %7.0f %%  (goal >= 50 %%)\n", 100 * cat / ours);
  std::printf("open and pre-scan        %8.1f ms\n", open * 1000);
  std::printf("cancel latency          %8.1f ms  (goal < 100 ms)\n", cancelMs);
  return true;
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
  const double mb = double(fs::file_size(big)) / (1 << 20);
  const fs::path head = dir / "head.ts";
  WriteHead(big, head, uint64_t{200} << 20);
  const double headMb = double(fs::file_size(head)) / (1 << 20);
  std::printf("\n%.1f MB transport stream (%s looped by ffmpeg)\n", mb, fixture.c_str());

  const double cat = spawned::Run({"cat", big.string()}, true).seconds;
  int32_t pictures = 0;
  double open = 0;
  const double ours = IndexOnce(module, big, dir / "big.vlmix", &pictures, &open);
  const spawned::Result packets =
      spawned::Run({"ffprobe", "-v", "error", "-select_streams", "v", "-show_packets", "-of", "csv", big.string()}, true);
  const spawned::Result frames =
      spawned::Run({"ffprobe", "-v", "error", "-select_streams", "v", "-show_frames", "-of", "csv", head.string()}, true);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  fs::remove_all(dir);
  if (ours < 0 || packets.status != 0 || frames.status != 0) {
    std::fprintf(stderr, "indexing or ffprobe failed on the transport stream\n");
    return false;
  }
  std::printf("Tarsenel index          %8.1f MB/s  peak RSS %6.1f MB  (%d pictures)\n", mb / ours,
              self.ru_maxrss / 1024.0, pictures);
  std::printf("cat > /dev/null         %8.1f MB/s\n", mb / cat);
  std::printf("ffprobe -show_packets   %8.1f MB/s  peak RSS %6.1f MB\n", mb / packets.seconds,
              packets.maxRssKb / 1024.0);
  std::printf("ffprobe -show_frames    %8.1f MB/s  over the first %.0f MB\n", headMb / frames.seconds, headMb);
  std::printf("ratio to -show_frames   %8.2f  (goal >= 5)\n", (mb / ours) / (headMb / frames.seconds));
  std::printf("ratio to -show_packets  %8.2f\n", packets.seconds / ours);
  std::printf("share of cat            %7.0f %%  (goal >= 50 %%)\n", 100 * cat / ours);
  std::printf("open and pre-scan        %8.1f ms\n", open * 1000);
  return true;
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
