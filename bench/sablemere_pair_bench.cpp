// The comparison session over a 1080p 4:2:0 raw pair of 300 pictures
// (testsrc2 and its x264 decode), PSNR and SSIM, results file on, no
// pictures drawn; against FFmpeg's psnr and ssim filters on the same two
// files, single-threaded, in the same run. Prints both wall times and the
// ratio.
//
// The pair (1.9 GB) is made once in $TMPDIR/veloran-sablemere-bench and
// kept for later runs.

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

namespace {

namespace fs = std::filesystem;

using sablemere_bench::kHeight;
using sablemere_bench::kWidth;
using sablemere_bench::kFrames;
using sablemere_bench::MakePair;

double FfmpegSeconds(const fs::path& ref, const fs::path& dist) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const auto r = spawned::Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-filter_threads",
                               "1", "-filter_complex_threads", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                               size, "-i", dist.string(), "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i",
                               ref.string(), "-lavfi", "[0][1]psnr;[0][1]ssim", "-f", "null", "-"},
                              true);
  return r.status == 0 ? r.seconds : -1;
}

double SessionSeconds(const fs::path& ref, const fs::path& dist, const fs::path& csv, MetricPluginHost* plugins) {
  sablemere_bench::SilentPrompter prompter;
  SablemereSession session(plugins, &prompter);
  const auto start = std::chrono::steady_clock::now();
  session.LoadSettings(true);
  session.OpenFirstSource(dist.string(), "yuv", true);
  session.OpenSecondSource(ref.string(), "yuv", true);
  session.StartCsvDump(csv.string());
  session.Run();
  if (!session.WaitForEndOfStream(std::chrono::minutes(10))) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto state = session.State();
  if (!state.problems.empty()) std::fprintf(stderr, "problem: %s\n", state.problems.front().c_str());
  return seconds;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp ? tmp : "/tmp") / "veloran-sablemere-bench";
  fs::path ref, dist;
  if (!MakePair(dir, &ref, &dist)) {
    std::fprintf(stderr, "cannot make the picture pair\n");
    return 1;
  }
  // A registry of its own, holding the comparison's settings.
  sablemere_bench::UseOwnSettings(dir, "YV12 R", ";PSNR;SSIM;");
  StoreRawSize(kWidth, kHeight);
  MetricPluginHost plugins;
  sablemere_bench::LoadPlugins(&plugins, SABLEMERE_PLUGIN_DIR);

  // Both read the same files from the page cache: warm it once.
  FfmpegSeconds(ref, dist);
  const double ffmpeg = FfmpegSeconds(ref, dist);
  const double ours = SessionSeconds(ref, dist, dir / "results.csv", &plugins);
  if (ffmpeg <= 0 || ours <= 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("%d pairs %dx%d, PSNR + SSIM, results file on\n", kFrames, kWidth, kHeight);
  std::printf("ffmpeg psnr+ssim (1 thread): %.3f s\n", ffmpeg);
  std::printf("comparison session:          %.3f s\n", ours);
  std::printf("ratio session / ffmpeg:      %.2f (goal <= 1.00)\n", ours / ffmpeg);
  return 0;
}
