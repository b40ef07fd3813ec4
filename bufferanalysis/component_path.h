#pragma once
// Where the analyser finds the demultiplexers it loads by path: the path
// the component registry names for a class, else the file of that name in
// the suite's one component folder (`dll/` beside the host program). Only
// files inside that folder are ever taken, so neither the registry nor a
// link can make the analyser load code from elsewhere.

#include <string>

#include "platform/com/guid.h"

namespace vessrin {

// The registry key under HKEY_CLASSES_ROOT that lists the suite's
// components by class id, each with a value "Path".
std::string ComponentRegistryKey(REFCLSID clsid);

// `<folder of the host program>/dll`; the environment variable
// VELORAN_COMPONENT_DIR replaces it (tests and relocated installs).
std::string ComponentFolder();

// True when `path` names an existing regular file whose real path lies in
// the component folder.
bool IsInsideComponentFolder(const std::string& path);

// The registry's "Path" of the class when that file exists inside the
// component folder; empty otherwise.
std::string GetComponentPath(REFCLSID clsid);

// The file a component of that name has in the component folder.
std::string DefaultComponentPath(const std::string& fileName);

}  // namespace vessrin
