// The comparison session over two 1080p H.264 MP4 files of the same 300
// pictures (x264 crf 20 and crf 35), each played through a media graph
// (MP4 demultiplexer and H.264 decoder), PSNR and SSIM, results file on;
// against FFmpeg decoding both files and running its psnr and ssim filters,
// single-threaded, in the same run. Prints both wall times and the ratio.
//
// The files are made once in $TMPDIR/veloran-sablemere-graph-bench and kept
// for later runs.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/sablemere_bench_support.h"
#include "bench/spawned.h"
#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/graph/graph_source_opener.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300;

bool MakeFile(const fs::path& file, int crf) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (!error && size > 0) return true;
  std::printf("making %s ...\n", file.c_str());
  return spawned::Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc2=size=1920x1080:rate=25", "-frames:v", std::to_string(kFrames), "-pix_fmt", "yuv420p",
                       "-c:v", "libx264", "-preset", "veryfast", "-crf", std::to_string(crf), file.string()})
             .status == 0;
}

double FfmpegSeconds(const fs::path& a, const fs::path& b) {
  // -threads before each input: it applies to that input's decoder only.
  const auto r = spawned::Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-filter_threads", "1",
                               "-filter_complex_threads", "1", "-threads", "1", "-i", a.string(), "-threads", "1",
                               "-i", b.string(), "-lavfi", "[0:v][1:v]psnr;[0:v][1:v]ssim", "-f", "null", "-"},
                              true);
  return r.status == 0 ? r.seconds : -1;
}

double SessionSeconds(const fs::path& a, const fs::path& b, const fs::path& csv, MetricPluginHost* plugins) {
  sablemere_bench::SilentPrompter prompter;
  GraphSourceOpener opener;
  SablemereSession session(plugins, &prompter, &opener);
  session.SetPictureTimeout(std::chrono::minutes(1));
  const auto start = std::chrono::steady_clock::now();
  session.LoadSettings(true);
  session.OpenFirstSource(a.string(), "mp4", true);
  session.OpenSecondSource(b.string(), "mp4", true);
  session.Sync();
  if (session.State().file1.empty() || session.State().file2.empty()) {
    for (const auto& problem : session.State().problems) std::fprintf(stderr, "%s\n", problem.c_str());
    std::fprintf(stderr, "the files did not open\n");
    return -1;
  }
  session.StartCsvDump(csv.string());
  session.Run();
  if (!session.WaitForEndOfStream(std::chrono::minutes(10))) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto state = session.State();
  if (!state.problems.empty()) std::fprintf(stderr, "problem: %s\n", state.problems.front().c_str());
  if (state.pairsComputed < kFrames) {
    std::fprintf(stderr, "only %lld pairs compared\n", static_cast<long long>(state.pairsComputed));
    return -1;
  }
  return seconds;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp ? tmp : "/tmp") / "veloran-sablemere-graph-bench";
  fs::create_directories(dir);
  const fs::path a = dir / "crf20.mp4", b = dir / "crf35.mp4";
  if (!MakeFile(a, 20) || !MakeFile(b, 35)) {
    std::fprintf(stderr, "cannot make the files\n");
    return 1;
  }
  // A registry of its own: the settings and the components graph building finds.
  sablemere_bench::UseOwnSettings(dir, "YV12", ";PSNR;SSIM;");
  if (!sablemere_bench::RegisterComponents(SABLEMERE_COMPONENT_DIR, {"Dunmarrow.so", "Caldrith.so"})) return 1;
  MetricPluginHost plugins;
  sablemere_bench::LoadPlugins(&plugins, SABLEMERE_PLUGIN_DIR);

  // Both read the same files from the page cache: warm it once.
  FfmpegSeconds(a, b);
  const double ffmpeg = FfmpegSeconds(a, b);
  const double ours = SessionSeconds(a, b, dir / "results.csv", &plugins);
  if (ffmpeg <= 0 || ours <= 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("%d pairs 1920x1080 H.264 MP4, PSNR + SSIM, results file on\n", kFrames);
  std::printf("ffmpeg decode + psnr + ssim (1 thread each): %.3f s\n", ffmpeg);
  std::printf("comparison session over two graphs:         %.3f s\n", ours);
  std::printf("ratio session / ffmpeg:                      %.2f (goal <= 1.00)\n", ours / ffmpeg);
  return 0;
}
