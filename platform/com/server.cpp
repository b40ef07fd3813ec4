/*
 * Serves a component's exported entry points from its class table: it makes class factories,
 * answers whether the module may unload, and writes or removes the table's registry keys.
 * Registration first resolves the component's own file from an address inside it, then writes the
 * class keys, ProgIDs and type library id for each entry in turn. It stops at the first error,
 * while unregistration works through the whole table and reports a failure at the end.
 */
#include "platform/com/server.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <new>
#include <string>

#include "platform/registry/registry.h"

HRESULT ServerGetClassObject(std::span<const ComClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const ComClassEntry& entry : classes) {
    if (entry.clsid != clsid) continue;
    return CreateComObject<ClassFactory>(riid, ppv, entry.create, entry.aggregate);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() { return ModuleLock::Count() == 0 ? S_OK : S_FALSE; }

std::string ModulePathOf(const void* anchor) {
  Dl_info info{};
  if (!dladdr(anchor, &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // realpath needs the file to be reachable now; if it fails, the name the dynamic loader recorded
  // is returned as it stands.
  if (!realpath(info.dli_fname, resolved)) return info.dli_fname;
  return resolved;
}

namespace {

LONG WriteProgId(const ComClassEntry& entry, const std::string& progId, const char* curVer) {
  const std::string clsid = GuidToString(entry.clsid);
  LONG rc = RegWriteString(HKEY_CLASSES_ROOT, progId, "", entry.name);
  // Each write runs only if the previous one succeeded, so rc holds the first error.
  if (rc == ERROR_SUCCESS) rc = RegWriteString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", clsid);
  if (rc == ERROR_SUCCESS && curVer) rc = RegWriteString(HKEY_CLASSES_ROOT, progId + "\\CurVer", "", curVer);
  return rc;
}

LONG RegisterProgIds(const ComClassEntry& entry, const std::string& clsidKey) {
  LONG rc = ERROR_SUCCESS;
  if (entry.progId) {
    rc = WriteProgId(entry, entry.progId, nullptr);
    if (rc == ERROR_SUCCESS) rc = RegWriteString(HKEY_CLASSES_ROOT, clsidKey + "\\ProgID", "", entry.progId);
  }
  if (rc == ERROR_SUCCESS && entry.versionIndependentProgId) {
    // The version-independent name points CurVer at the versioned one. If entry.progId is null,
    // WriteProgId leaves CurVer out.
    rc = WriteProgId(entry, entry.versionIndependentProgId, entry.progId);
    if (rc == ERROR_SUCCESS)
      rc = RegWriteString(HKEY_CLASSES_ROOT, clsidKey + "\\VersionIndependentProgID", "",
                          entry.versionIndependentProgId);
  }
  if (rc == ERROR_SUCCESS && (entry.progId || entry.versionIndependentProgId)) {
    HKEY programmable = nullptr;
    // The key's presence is the whole mark, so it is created and closed with no value written.
    rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, clsidKey + "\\Programmable", &programmable);
    if (rc == ERROR_SUCCESS) RegCloseKey(programmable);
  }
  return rc;
}

}  // namespace

HRESULT ServerRegister(std::span<const ComClassEntry> classes, const void* anchor) {
  std::string path = ModulePathOf(anchor);
  if (path.empty()) return SELFREG_E_CLASS;
  for (const ComClassEntry& entry : classes) {
    std::string key = "CLSID\\" + GuidToString(entry.clsid);
    // Keys written before a failure are left in place; nothing here rolls them back.
    if (RegWriteString(HKEY_CLASSES_ROOT, key, "", entry.name) != ERROR_SUCCESS ||
        RegWriteString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", path) != ERROR_SUCCESS ||
        RegWriteString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel",
                       entry.threadingModel ? entry.threadingModel : "Both") != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
    if (RegisterProgIds(entry, key) != ERROR_SUCCESS) return SELFREG_E_CLASS;
    if (entry.typeLib && RegWriteString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", entry.typeLib) != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT ServerUnregister(std::span<const ComClassEntry> classes) {
  HRESULT hr = S_OK;
  for (const ComClassEntry& entry : classes) {
    LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(entry.clsid));
    // A key that is already gone counts as removed, so unregistering twice still succeeds. Any
    // other error is remembered in hr while the loop goes on, so one failing key does not keep the
    // rest from being deleted.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) hr = SELFREG_E_CLASS;
    for (const char* progId : {entry.progId, entry.versionIndependentProgId}) {
      if (!progId) continue;
      rc = RegDeleteTree(HKEY_CLASSES_ROOT, progId);
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) hr = SELFREG_E_CLASS;
    }
  }
  return hr;
}
