// Vessrin, the decoder-buffer analyser, on a long H.264 transport stream (a
// constant-rate HRD fixture written again and again to at least 200 MB):
// Open, Start, polling the progress to 100 %, then Analyze, against FFmpeg
// listing every packet of the same file:
//     ffprobe -v quiet -show_packets FILE
// goal: at most FFmpeg's wall time, with a peak RSS of at most 300 MB.
// Best of three runs each, from the page cache. Then the buffer models
// alone over 10^5 timing rows (goal: under 50 ms for each model).
//
//   vessrin_bench [megabytes]   (default 200)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/process_memory.h"
#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "bufferanalysis/analysis_graph.h"
#include "bufferanalysis/hrd_analyzer.h"
#include "bufferanalysis/model/buffer_models.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = -1;
  int32_t pictures = 0;
};

Timing OneRun(const fs::path& file) {
  Timing t;
  ComPtr<IHrdAnalyzer> analyzer;
  if (FAILED(vessrin::CreateHrdAnalyzer(IID_IHrdAnalyzer, analyzer.ReleaseAndGetVoidAddress()))) return t;
  const auto start = Clock::now();
  const std::u16string name = Utf8ToUtf16(file.string());
  if (analyzer->Open(name.c_str()) != S_OK) return t;
  IBaseFilter* demux = static_cast<vessrin::CHrdAnalyzer*>(analyzer.Get())->Graph().Demultiplexer();
  int pin = 0;
  while (pin < 8 && !vessrin::VideoOutputPin(demux, pin)) ++pin;
  if (analyzer->Start(pin) != S_OK) return t;
  int32_t percent = 0;
  while (analyzer->GetProgress(&percent) == S_OK && percent < 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (analyzer->Analyze() != S_OK) return t;
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  analyzer->GetPictureCount(&t.pictures);
  return t;
}

// 10^5 pictures of a 25/s constant-rate stream: each arrives over its
// frame period and is removed half a second after it began.
vessrin::PictureTimingTable TimingRows() {
  vessrin::PictureTimingTable table;
  for (int32_t k = 0; k < 100000; ++k) {
    const int32_t size = k % 12 == 0 ? 40000 : 12000 + (k * 7919) % 4000;
    table.AppendH264(k * 0.04, 0.5 + k * 0.04, size, k % 12 == 0 ? 1 : 2, 0);
  }
  return table;
}

void ModelsAlone() {
  const vessrin::PictureTimingTable table = TimingRows();
  struct Model {
    const char* name;
    HRESULT (*run)(const vessrin::ModelInput&, const vessrin::ModelOutput&);
  };
  const Model models[] = {{"constant-rate VBV", vessrin::RunConstantRateVbv},
                          {"variable-rate VBV", vessrin::RunVariableRateVbv},
                          {"constant-rate HRD", vessrin::RunConstantRateHrd},
                          {"variable-rate HRD", vessrin::RunVariableRateHrd},
                          {"leaky bucket", vessrin::RunLeakyBucket}};
  std::printf("models alone over %d timing rows (goal: under 50 ms each):\n", table.Count());
  for (const Model& m : models) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      vessrin::FullnessPoints points;
      vessrin::BufferEvents events;
      const auto start = Clock::now();
      m.run(vessrin::ModelInput{&table, 1000000, 3000000, true}, vessrin::ModelOutput{&points, &events});
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("  %-18s %7.2f ms\n", m.name, best * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 200;
  // The demultiplexers come from the build's component folder.
  setenv("VELORAN_COMPONENT_DIR", VESSRIN_COMPONENT_DIR, 0);
  const fs::path dir = fs::temp_directory_path() / ("vessrin_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "ts_h264_cbr_hrd.ts";
  looped_file::WriteLooped(file, looped_file::ReadFile(std::string(VELORAN_TESTDATA_DIR) + "/ts_h264_cbr_hrd.ts"),
                           megabytes << 20);

  double best = 1e9;
  int32_t pictures = 0;
  bool ok = true;
  for (int run = 0; run < 3 && ok; ++run) {
    const Timing t = OneRun(file);
    if (t.seconds < 0) {
      std::fprintf(stderr, "%s could not be analysed\n", file.c_str());
      ok = false;
    }
    best = std::min(best, t.seconds);
    pictures = t.pictures;
  }
  double probe = 1e9;
  long probeRssKb = 0;
  for (int run = 0; run < 3 && ok; ++run) {
    const spawned::Result r = spawned::Run({"ffprobe", "-v", "quiet", "-show_packets", file.string()}, true);
    if (r.status != 0) {
      std::fprintf(stderr, "ffprobe failed\n");
      ok = false;
    }
    probe = std::min(probe, r.seconds);
    probeRssKb = std::max(probeRssKb, r.maxRssKb);
  }
  if (ok) {
    std::printf("%s: %.1f MB, %d picture rows\n", file.filename().c_str(),
                static_cast<double>(fs::file_size(file)) / 1e6, pictures);
    std::printf("  Open, Start to 100 %%, Analyze:    %.3f s\n", best);
    std::printf("  ffprobe -v quiet -show_packets:   %.3f s\n", probe);
    std::printf("  time: %.3f of ffprobe's (goal: at most 1.0)\n", best / probe);
    std::printf("  peak RSS: %ld MB (goal: at most 300; ffprobe: %ld MB)\n", bench_memory::PeakRssKb() / 1024, probeRssKb / 1024);
  }
  fs::remove_all(dir);
  ModelsAlone();
  return ok ? 0 : 1;
}
