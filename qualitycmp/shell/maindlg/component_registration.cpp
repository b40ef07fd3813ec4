/*
 * Registers those `.so` files of a folder that the class registry does not name yet. One walk over
 * the CLSID keys collects the file names of servers still on disk; a second walk, over the folder,
 * registers each file whose name is not among them. Only bare file names are compared, so a server
 * of the same name in another folder counts as present.
 */
#include "qualitycmp/shell/maindlg/component_registration.h"

#include <filesystem>
#include <set>

#include "platform/com/module_loader.h"
#include "platform/registry/registry.h"

namespace {

namespace fs = std::filesystem;

// File names of the servers the registry names that are still there.
std::set<std::string> NamedServers() {
  std::set<std::string> names;
  HKEY classes = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", &classes) != ERROR_SUCCESS) return names;
  std::string clsid;
  for (DWORD k = 0; RegEnumKeyEx(classes, k, &clsid) == ERROR_SUCCESS; ++k) {
    const auto server = RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "");
    std::error_code error;
    // An entry whose file is gone names nothing, so a build that was moved is registered again.
    if (server && fs::is_regular_file(*server, error)) names.insert(fs::path(*server).filename().string());
  }
  RegCloseKey(classes);
  return names;
}

}  // namespace

std::vector<std::string> RegisterUnnamedComponents(const std::string& folder) {
  std::vector<std::string> registered;
  std::error_code error;
  fs::directory_iterator files(folder, error);
  if (error) return registered;
  const std::set<std::string> named = NamedServers();
  for (const auto& entry : files) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".so") continue;
    if (named.count(entry.path().filename().string())) continue;
    if (SUCCEEDED(RegisterServerFile(entry.path().string()))) registered.push_back(entry.path().string());
  }
  return registered;
}
