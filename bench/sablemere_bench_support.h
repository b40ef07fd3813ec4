#pragma once
// What the comparison benchmarks share: the 1080p raw pair, a prompter that
// only prints, and a registry of their own with the comparison's settings,
// no pictures drawn.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "bench/spawned.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/registration.h"

#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/sablemere_settings.h"

namespace sablemere_bench {

namespace fs = std::filesystem;

// The 1080p 4:2:0 raw pair (testsrc2 and its x264 decode), 1.9 GB, made
// once in `dir` and kept for later runs.
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 300;

inline bool Make(const std::vector<std::string>& args) {
  const auto r = spawned::Run(args);
  return r.status == 0;
}

// Reference and distorted raw files, made when missing.
inline bool MakePair(const fs::path& dir, fs::path* ref, fs::path* dist) {
  *ref = dir / "ref.yuv";
  *dist = dir / "dist.yuv";
  const uintmax_t bytes = uintmax_t{kWidth} * kHeight * 3 / 2 * kFrames;
  std::error_code error;
  if (fs::file_size(*ref, error) == bytes && fs::file_size(*dist, error) == bytes) return true;
  fs::create_directories(dir);
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string frames = std::to_string(kFrames);
  std::printf("making the 1080p pair in %s ...\n", dir.c_str());
  return Make({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               "testsrc2=size=" + size + ":rate=25", "-frames:v", frames, "-pix_fmt", "yuv420p", "-f", "rawvideo",
               ref->string()}) &&
         Make({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
               size, "-i", ref->string(), "-c:v", "libx264", "-preset", "veryfast", "-crf", "30",
               (dir / "dist.264").string()}) &&
         Make({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", (dir / "dist.264").string(), "-pix_fmt",
               "yuv420p", "-f", "rawvideo", dist->string()});
}


class SilentPrompter final : public SessionPrompter {
 public:
  void Message(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  bool AskYesNo(const std::string&) override { return false; }
  bool AskRawParameters(RawParameters*) override { return false; }
};

// A registry in `dir`/registry holding the settings: `mediaType`, the
// `metrics` (";PSNR;SSIM;" form), and no pictures drawn.
inline void UseOwnSettings(const std::filesystem::path& dir, const std::string& mediaType,
                           const std::string& metrics) {
  const std::filesystem::path registry = dir / "registry";
  std::filesystem::create_directories(registry);
  setenv("VELORAN_REGISTRY_DIR", registry.c_str(), 1);
  SablemereSettings settings;
  settings.mediaType = mediaType;
  settings.metrics = metrics;
  SaveSettings(settings);
  settings.visualisationMode = 0;
  SaveWindowState(settings);
}

inline void LoadPlugins(MetricPluginHost* plugins, const std::string& folder) {
  plugins->Load(folder, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
}

// The built-in classes and the `components` of `folder`, registered for
// graph building; false (and said) when one cannot be.
inline bool RegisterComponents(const std::string& folder, std::initializer_list<const char*> components) {
  RegisterBuiltinClasses();
  for (const char* component : components) {
    if (FAILED(RegisterServerFile(folder + "/" + component))) {
      std::fprintf(stderr, "cannot register %s\n", component);
      return false;
    }
  }
  return true;
}

}  // namespace sablemere_bench
