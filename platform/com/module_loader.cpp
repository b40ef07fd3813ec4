/*
 * Finds the class factory for a class id and creates objects from it, either from a module the
 * caller has loaded or through the built-in table and then the class registry. Modules found
 * through the registry are kept in a map by path, so later requests reuse the handle until
 * CoFreeUnusedLibraries drops it. Handles from CoLoadLibrary never enter that map and belong to
 * the caller. One mutex guards both the map and the last error text.
 */
#include "platform/com/module_loader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/builtin_classes.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT (*)();
using RegisterFn = HRESULT (*)();

std::mutex gLoaderLock;
std::string gLastError;
std::map<std::string, HMODULE> gRegistryModules;  // by path

void SetLastLoadError(std::string text) {
  std::lock_guard lock(gLoaderLock);
  gLastError = std::move(text);
}

HRESULT CallServerEntry(const std::string& path, const char* name) {
  HMODULE module = CoLoadLibrary(path);
  if (!module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  auto fn = reinterpret_cast<RegisterFn>(GetProcAddress(module, name));
  HRESULT hr = fn ? fn() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  // The module may be unmapped here, so the entry point has to be called, and its result stored,
  // before this line.
  CoFreeLibrary(module);
  return hr;
}

}  // namespace

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

HMODULE CoLoadLibrary(const std::string& path) {
  if (path.find('/') == std::string::npos) {
    SetLastLoadError("not a path: " + path);
    return nullptr;
  }
  HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    // dlerror clears its message once read, so a second call could return null; the text is
    // fetched once and kept.
    const char* err = dlerror();
    SetLastLoadError(err ? err : "dlopen failed");
  }
  return module;
}

void CoFreeLibrary(HMODULE module) {
  if (module) dlclose(module);
}

void* GetProcAddress(HMODULE module, const char* name) { return module ? dlsym(module, name) : nullptr; }

std::string CoLastLoadError() {
  std::lock_guard lock(gLoaderLock);
  return gLastError;
}

HRESULT CoGetClassObjectFromModule(HMODULE module, REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto fn = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  if (!fn) return CO_E_ERRORINDLL;
  return fn(clsid, riid, ppv);
}

HRESULT CoCreateInstanceFromModule(HMODULE module, REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObjectFromModule(module, clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, riid, ppv);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  // A built-in class is answered before the registry is read, so a registry entry with the same
  // class id has no effect on it.
  if (ComCreateFunction create = CoFindBuiltinClass(clsid))
    return CreateComObject<ClassFactory>(riid, ppv, create);
  auto path = RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  HMODULE module;
  {
    // The lock covers only the lookup. CoLoadLibrary takes the same non-recursive mutex to record
    // an error, so calling it with the lock held would deadlock on a failed load.
    std::lock_guard lock(gLoaderLock);
    auto it = gRegistryModules.find(*path);
    module = it == gRegistryModules.end() ? nullptr : it->second;
  }
  if (!module) {
    module = CoLoadLibrary(*path);
    if (!module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    std::lock_guard lock(gLoaderLock);
    auto [it, inserted] = gRegistryModules.emplace(*path, module);
    // dlopen counts references and gives both threads the same handle for the same file. Closing
    // the losing thread's reference leaves the one in the map valid.
    if (!inserted) {
      dlclose(module);  // another thread loaded it meanwhile
      module = it->second;
    }
  }
  return CoGetClassObjectFromModule(module, clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, riid, ppv);
}

void CoFreeUnusedLibraries() {
  std::lock_guard lock(gLoaderLock);
  for (auto it = gRegistryModules.begin(); it != gRegistryModules.end();) {
    auto canUnload = reinterpret_cast<CanUnloadNowFn>(dlsym(it->second, "DllCanUnloadNow"));
    // A module without DllCanUnloadNow stays loaded, because nothing can tell whether its objects
    // are still in use.
    if (canUnload && canUnload() == S_OK) {
      dlclose(it->second);
      it = gRegistryModules.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT RegisterServerFile(const std::string& path) { return CallServerEntry(path, "DllRegisterServer"); }
HRESULT UnregisterServerFile(const std::string& path) { return CallServerEntry(path, "DllUnregisterServer"); }
