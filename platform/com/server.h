#pragma once
// What a component shared object needs to be a COM server: its class table,
// the four exported entry points, and registration in the class registry
// (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 = absolute path of the file).

#include <span>

#include "platform/com/class_factory.h"

#define VELORAN_EXPORT __attribute__((visibility("default")))

struct ComClassEntry {
  CLSID clsid;
  const char* name;            // the class's display name
  ComCreateFunction create;
  const char* threadingModel;  // "Both", "Apartment" …
  // Optional: the class's ProgID ("Maker.Class.1") and version-independent
  // ProgID ("Maker.Class", whose CurVer names the other), both pointing at
  // the class id, which lists them and is marked Programmable.
  const char* progId = nullptr;
  const char* versionIndependentProgId = nullptr;
  // Optional: the braced id of the class's type library (CLSID\{…}\TypeLib).
  const char* typeLib = nullptr;
  // Optional: creation aggregated by another object; without it the class
  // factory refuses an outer object.
  ComAggregateFunction aggregate = nullptr;
};

HRESULT ServerGetClassObject(std::span<const ComClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv);
HRESULT ServerCanUnloadNow();
// `anchor` is any address inside the component; it finds the file's path.
HRESULT ServerRegister(std::span<const ComClassEntry> classes, const void* anchor);
HRESULT ServerUnregister(std::span<const ComClassEntry> classes);

// The absolute path of the shared object that holds `anchor`.
std::string ModulePathOf(const void* anchor);

// Defines the four exports of a component from its class table.
#define VELORAN_COM_SERVER_EXPORTS(classTable)                                                  \
  extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) { \
    return ServerGetClassObject(classTable, clsid, riid, ppv);                                  \
  }                                                                                             \
  extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() { return ServerCanUnloadNow(); }         \
  extern "C" VELORAN_EXPORT HRESULT DllRegisterServer() {                                       \
    return ServerRegister(classTable, reinterpret_cast<const void*>(&DllCanUnloadNow));         \
  }                                                                                             \
  extern "C" VELORAN_EXPORT HRESULT DllUnregisterServer() { return ServerUnregister(classTable); }
