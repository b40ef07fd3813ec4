#pragma once
// What the comparison benchmarks share: a prompter that only prints, and a
// registry of their own with the comparison's settings, no pictures drawn.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/com/module_loader.h"
#include "platform/dshow/registration.h"

#include "qualitycmp/core/metric_plugins.h"
#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/sablemere_settings.h"

namespace sablemere_bench {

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
  StoreTaskSettings(settings.metrics);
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
