#pragma once
// Loading Pelisk's own components and the filters it ships from the "dll"
// folder beside the program, without registering them: the file is opened
// by absolute path and its DllGetClassObject asked for a class factory.
// A loaded file is never unloaded: worker threads of its objects may outlive
// the objects themselves.

#include <string>
#include <string_view>

#include "platform/com/class_factory.h"
#include "platform/com/module_loader.h"

// The folder of the running program (/proc/self/exe), without a trailing
// '/'; empty when it cannot be read.
std::string GetAppDirectory();
// Makes GetAppDirectory() answer `dir` (tests put components in a folder of
// their own); an empty string restores the program's folder.
void SetAppDirectoryForTesting(std::string dir);

// Maps a component name as the program knows it ("\dll\Morvale.dll",
// "\dll\Halcyd_a.ax", ...) to its file relative to the program folder
// ("dll/Morvale.so", "dll/Halcyd.so"); empty for a name not in the table.
std::string_view ComponentFileName(std::string_view programName);
// GetAppDirectory() + "/" + ComponentFileName(programName); empty when the
// name is unknown or the program folder cannot be found.
std::string ComponentPath(std::string_view programName);

// Holds one loaded component file.
class CComLibraryLoader {
 public:
  CComLibraryLoader() = default;
  CComLibraryLoader(const CComLibraryLoader&) = delete;
  CComLibraryLoader& operator=(const CComLibraryLoader&) = delete;

  // Loads an absolute path; anything else, or a file that does not load,
  // leaves the loader empty. Answers whether a library is held.
  bool Load(const std::string& path);
  // E_FAIL (and a null factory) when nothing is held or the file has no
  // DllGetClassObject; otherwise the export's own answer.
  HRESULT GetClassObject(REFCLSID clsid, IClassFactory** factory);
  // Forgets the handle; the file stays loaded.
  void Release();

  HMODULE Module() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// Load, GetClassObject, IClassFactory::CreateInstance(nullptr, iid, out),
// release the factory, Release. A failed HRESULT and a null *out on any
// failure.
HRESULT CreateObjectFromFile(REFCLSID clsid, const std::string& path, REFIID iid, void** out);

// CreateObjectFromFile(clsid, ComponentPath(programName), iid, out).
HRESULT CreateComponentObject(REFCLSID clsid, std::string_view programName, REFIID iid, void** out);
