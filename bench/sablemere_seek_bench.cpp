// Positioning in the comparison session: two 1080p H.264 transport streams
// of 300 pictures (x264, GOP 50), indexed by the index builder and attached
// to the MPEG demultiplexer; 20 seeded slider positions, each timed from
// the unbound slider seek to the completed pair, and a step back after
// each; against FFmpeg decoding the same picture of the same file from
// `-ss` (one thread), in the same run. Prints the medians and the ratios.
//
// The files are made once in $TMPDIR/veloran-sablemere-seek-bench and kept.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/sablemere_bench_support.h"
#include "bench/spawned.h"
#include "outside/quellmar/tests/component_index.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/built_index.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300, kRate = 25, kTargets = 20;

bool MakeFile(const fs::path& file, int crf) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (!error && size > 0) return true;
  std::printf("making %s ...\n", file.c_str());
  return spawned::Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc2=size=1920x1080:rate=" + std::to_string(kRate), "-frames:v", std::to_string(kFrames),
                       "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-crf", std::to_string(crf),
                       "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-f", "mpegts", file.string()})
             .status == 0;
}

// Graph sources whose MPEG streams get their index before the session sees them.
class IndexingOpener final : public SourceOpener {
 public:
  explicit IndexingOpener(fs::path dir) : dir_(std::move(dir)) {}
  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) override {
    auto source = inner_.OpenMediaFile(request, hr);
    if (!source) return source;
    auto& graph = static_cast<CSourceGraph&>(*source);
    ComPtr<IMediaIndex> index;
    quellmar::testing::ComponentIndex(request.path, (dir_ / ("index" + std::to_string(request.number) + ".vlmix")).string(),
                                      SABLEMERE_COMPONENT_DIR "/Tarsenel.so", SABLEMERE_COMPONENT_DIR "/Morvale.so",
                                      &index);
    graph_test::AttachIndex(graph, index.Get());
    return source;
  }
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& r, HRESULT* hr) override {
    return inner_.OpenMediaFileBySystem(r, hr);
  }
  std::unique_ptr<PairSource> OpenRawFile(const SourceRequest& r, const RawParameters& p, std::string* m) override {
    return inner_.OpenRawFile(r, p, m);
  }
  std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest& r, HRESULT* hr) override {
    return inner_.OpenGraphFile(r, hr);
  }
  HRESULT SaveGraph(PairSource& s, const std::string& path) override { return inner_.SaveGraph(s, path); }

 private:
  GraphSourceOpener inner_;
  fs::path dir_;
};

// Seconds until the pair asked for is complete.
template <class F>
double Timed(SablemereSession& session, F command) {
  const auto start = std::chrono::steady_clock::now();
  command();
  for (int k = 0; k < 200000; ++k) {
    session.Sync();
    if (!session.State().busy) {
      session.Sync();
      if (!session.State().busy) break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double FfmpegSeconds(const fs::path& file, int picture) {
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", double(picture) / kRate);
  // FFmpeg complains of references missing before the key picture; only the time matters here.
  const auto r = spawned::Run({"ffmpeg", "-hide_banner", "-loglevel", "fatal", "-threads", "1", "-ss", at, "-i",
                               file.string(), "-frames:v", "1", "-f", "null", "-"},
                              true);
  return r.status == 0 ? r.seconds : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp ? tmp : "/tmp") / "veloran-sablemere-seek-bench";
  fs::create_directories(dir);
  const fs::path a = dir / "crf20.ts", b = dir / "crf35.ts";
  if (!MakeFile(a, 20) || !MakeFile(b, 35)) {
    std::fprintf(stderr, "cannot make the files\n");
    return 1;
  }
  // A registry of its own: the settings and the components graph building finds.
  sablemere_bench::UseOwnSettings(dir, "YV12", ";PSNR;");
  if (!sablemere_bench::RegisterComponents(SABLEMERE_COMPONENT_DIR, {"Quellmar.so", "Caldrith.so"})) return 1;
  MetricPluginHost plugins;
  sablemere_bench::LoadPlugins(&plugins, SABLEMERE_PLUGIN_DIR);

  sablemere_bench::SilentPrompter prompter;
  IndexingOpener opener(dir);
  SablemereSession session(&plugins, &prompter, &opener);
  session.SetPictureTimeout(std::chrono::minutes(1));
  session.LoadSettings(true);
  session.OpenFirstSource(a.string(), "ts", true);
  session.OpenSecondSource(b.string(), "ts", true);
  Timed(session, [] {});
  if (!session.State().positionable1 || !session.State().positionable2) {
    std::fprintf(stderr, "the streams are not positionable\n");
    return 1;
  }
  std::mt19937 rng(65);
  std::vector<double> seeks, backs, ffmpeg;
  FfmpegSeconds(a, 0);  // the page cache warmed
  for (int k = 0; k < kTargets; ++k) {
    const int slider = int(rng() % 1000);
    const int target = kFrames * slider / 1000;
    seeks.push_back(Timed(session, [&] { session.SeekSlider(1, slider, slider, false); }));
    const auto state = session.State();
    if (state.shownNumber1 != target || state.shownNumber2 != target || !state.problems.empty()) {
      std::fprintf(stderr, "seek to %d showed %lld, %lld\n", target, (long long)state.shownNumber1,
                   (long long)state.shownNumber2);
      return 1;
    }
    backs.push_back(Timed(session, [&] { session.StepBack(); }));
    ffmpeg.push_back(FfmpegSeconds(a, target));
    if (ffmpeg.back() <= 0) {
      std::fprintf(stderr, "ffmpeg failed\n");
      return 1;
    }
  }
  const double f = Median(ffmpeg), s = Median(seeks), back = Median(backs);
  std::printf("%d seeded positions in two 1920x1080 H.264 transport streams of %d pictures, GOP 50\n", kTargets,
              kFrames);
  std::printf("ffmpeg -ss, one picture (1 thread), median: %.3f s\n", f);
  std::printf("unbound slider seek, both sources, median:  %.3f s  ratio %.2f (goal <= 1.00)\n", s, s / f);
  std::printf("step back, both sources, median:            %.3f s  ratio %.2f (goal <= 2.00)\n", back, back / f);
  return 0;
}
