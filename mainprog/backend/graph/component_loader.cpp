/*
 * Turns a component's Windows-style name into an absolute path under the program folder and
 * creates a COM object from the file found there. CreateComponentObject runs the whole chain: the
 * table gives a relative file, GetAppDirectory the folder, and CComLibraryLoader the class factory
 * that makes the object. A name or folder that cannot be resolved travels on as an empty path,
 * which leaves the loader empty and ends as E_FAIL. The folder override is the state calls share,
 * and its lock guards it.
 */
#include "mainprog/backend/graph/component_loader.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/com/com_ptr.h"

namespace {

std::mutex gAppDirectoryLock;
std::string gAppDirectoryOverride;

struct ComponentName {
  std::string_view program;
  std::string_view file;
};

// The one place that says which file stands for which Windows module.
constexpr std::array kComponents = {
    ComponentName{"\\dll\\Morvale.dll", "dll/Morvale.so"},
    ComponentName{"\\dll\\Tarsenel.dll", "dll/Tarsenel.so"},
    ComponentName{"\\dll\\Halcyd_a.ax", "dll/Halcyd.so"},
    ComponentName{"\\dll\\Dunmarrow_a.ax", "dll/Dunmarrow.so"},
    ComponentName{"\\dll\\Quellmar_a.ax", "dll/Quellmar.so"},
    ComponentName{"\\dll\\Caldrith_a.ax", "dll/Caldrith.so"},
    ComponentName{"\\dll\\Ostrevin_a.ax", "dll/Ostrevin.so"},
};

// Folds ASCII A to Z only, so the answer does not depend on the locale: "\DLL\MORVALE.DLL" matches
// the first table entry.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string GetAppDirectory() {
  {
    std::lock_guard lock(gAppDirectoryLock);
    // The copy is made while the lock is still held, so a concurrent override cannot change the
    // string midway.
    if (!gAppDirectoryOverride.empty()) return gAppDirectoryOverride;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

void SetAppDirectoryForTesting(std::string dir) {
  std::lock_guard lock(gAppDirectoryLock);
  gAppDirectoryOverride = std::move(dir);
}

std::string_view ComponentFileName(std::string_view programName) {
  // Windows file names compare without case.
  for (const ComponentName& entry : kComponents) {
    // The view points at a string literal, so callers may keep it.
    if (EqualNoCase(entry.program, programName)) return entry.file;
  }
  return {};
}

std::string ComponentPath(std::string_view programName) {
  const std::string_view file = ComponentFileName(programName);
  if (file.empty()) return {};
  std::string dir = GetAppDirectory();
  if (dir.empty()) return {};
  return dir + "/" + std::string(file);
}

bool CComLibraryLoader::Load(const std::string& path) {
  // Only absolute paths: a relative one would depend on the working folder.
  module_ = !path.empty() && path.front() == '/' ? CoLoadLibrary(path) : nullptr;
  return module_ != nullptr;
}

HRESULT CComLibraryLoader::GetClassObject(REFCLSID clsid, IClassFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (!module_ || !GetProcAddress(module_, "DllGetClassObject")) return E_FAIL;
  return CoGetClassObjectFromModule(module_, clsid, IID_IClassFactory, reinterpret_cast<void**>(factory));
}

void CComLibraryLoader::Release() {
  // The dlopen reference is kept on purpose: objects and their threads may
  // still run code of the file.
  module_ = nullptr;
}

HRESULT CreateObjectFromFile(REFCLSID clsid, const std::string& path, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CComLibraryLoader loader;
  // The answer can be ignored: after a failed load the loader is empty and GetClassObject returns
  // E_FAIL.
  loader.Load(path);
  ComPtr<IClassFactory> factory;
  HRESULT hr = loader.GetClassObject(clsid, factory.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && !factory) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, iid, out);
  // A success code without an object becomes a failure, so a caller that sees success can use
  // *out.
  if (SUCCEEDED(hr) && !*out) hr = E_FAIL;
  if (FAILED(hr)) *out = nullptr;
  // The factory is still held here and goes only on return, which works because Release leaves the
  // file loaded.
  loader.Release();
  return hr;
}

HRESULT CreateComponentObject(REFCLSID clsid, std::string_view programName, REFIID iid, void** out) {
  return CreateObjectFromFile(clsid, ComponentPath(programName), iid, out);
}
