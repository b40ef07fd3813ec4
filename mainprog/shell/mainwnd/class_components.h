#pragma once
// Components the engine makes by class id alone (the AVI splitter, the graph
// viewer) come with the program in its dll/ folder; a fresh machine's class
// registry does not know them yet.

#include <string>

#include "platform/com/class_factory.h"

// Registers `file` unless some component already serves `clsid`, so that a
// version the user registered is kept.
HRESULT RegisterUnlessCreatable(REFCLSID clsid, const std::string& file);

// Both of Pelisk's by-class components from `programFolder`/dll.
void RegisterClassComponents(const std::string& programFolder);
