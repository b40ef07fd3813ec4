#pragma once
// Loading components: a component is a shared object with the exports
// DllGetClassObject and DllCanUnloadNow. It is loaded either directly from a
// file (CoLoadLibrary) or by class id through the class registry
// (CoCreateInstance). Only paths with a '/' are loaded, so no library search
// path ever decides which file runs.

#include <string>

#include "platform/com/class_factory.h"

using HMODULE = void*;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
// Every context; only in-process servers exist here.
constexpr DWORD CLSCTX_ALL = 0x17;

HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// dlopen(path, RTLD_NOW | RTLD_LOCAL); null on failure (see CoLastLoadError).
HMODULE CoLoadLibrary(const std::string& path);
void CoFreeLibrary(HMODULE module);
void* GetProcAddress(HMODULE module, const char* name);
std::string CoLastLoadError();

// Asks a loaded module's DllGetClassObject for the class factory of clsid.
HRESULT CoGetClassObjectFromModule(HMODULE module, REFCLSID clsid, REFIID riid, void** ppv);
// Creates one object of clsid from a loaded module.
HRESULT CoCreateInstanceFromModule(HMODULE module, REFCLSID clsid, REFIID riid, void** ppv);

// Looks in the built-in class table (builtin_classes.h) first; otherwise
// finds the class's file in the class registry, loads it once per process
// and creates the object. REGDB_E_CLASSNOTREG for an unknown class,
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when the file does not load.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
// Unloads registry-loaded modules whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// regsvr32: loads the file and calls DllRegisterServer / DllUnregisterServer.
HRESULT RegisterServerFile(const std::string& path);
HRESULT UnregisterServerFile(const std::string& path);
