/*
 * Works out which file a component is loaded from and checks that it lies in the component folder.
 * GetComponentPath looks the class up in the registry and passes what it finds through
 * IsInsideComponentFolder; DefaultComponentPath only joins folder and name, so its callers do that
 * check themselves.
 */
#include "bufferanalysis/component_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/registry/registry.h"

namespace fs = std::filesystem;

namespace vessrin {
namespace {

constexpr const char* kComponentRoot = "{8C896914-07A7-405C-8FF9-5F2C24FC1F2A}";

}  // namespace

std::string ComponentRegistryKey(REFCLSID clsid) {
  return std::string("CLSID\\") + kComponentRoot + "\\Components\\" + GuidToString(clsid);
}

std::string ComponentFolder() {
  if (const char* dir = std::getenv("VELORAN_COMPONENT_DIR"); dir && *dir) return dir;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // If the link to the running program cannot be read, the folder is relative to the working
  // directory.
  if (ec) return "dll";
  return (self.parent_path() / "dll").string();
}

bool IsInsideComponentFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // Resolving links and ".." on both sides makes the comparison one of real paths. The parent must
  // equal the folder, so a file in a subfolder is refused.
  const fs::path file = fs::canonical(path, ec);
  if (ec || !fs::is_regular_file(file, ec)) return false;
  const fs::path folder = fs::canonical(ComponentFolder(), ec);
  if (ec) return false;
  return file.parent_path() == folder;
}

std::string GetComponentPath(REFCLSID clsid) {
  // A read-only open: looking a path up needs no right to change the key.
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ComponentRegistryKey(clsid), &key) != ERROR_SUCCESS) return {};
  std::string path;
  for (DWORD i = 0;; ++i) {
    std::string name;
    DWORD type = 0, size = 0;
    // The first call asks only for name, type and size; the second reads the data into a buffer of
    // that size.
    if (RegEnumValue(key, i, &name, &type, nullptr, &size) != ERROR_SUCCESS) break;
    if (name != "Path" || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    std::string data(size, '\0');
    if (RegEnumValue(key, i, &name, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) break;
    data.resize(size);
    while (!data.empty() && data.back() == '\0') data.pop_back();
    path = data;
    break;
  }
  RegCloseKey(key);
  return IsInsideComponentFolder(path) ? path : std::string();
}

std::string DefaultComponentPath(const std::string& fileName) {
  return (fs::path(ComponentFolder()) / fileName).string();
}

}  // namespace vessrin
