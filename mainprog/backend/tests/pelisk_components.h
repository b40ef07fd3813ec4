#pragma once
// The program folder the Pelisk tests load components from: the build's
// bin/ (whose dll/ holds Morvale, Tarsenel and Dunmarrow), or a temporary
// folder holding a stand-in under a component's name.

#include <filesystem>
#include <string>

#include "mainprog/backend/graph/component_loader.h"
#include "tests/support/temp_dir.h"

namespace pelisk_test {

// Points the loader at the build's components for the object's lifetime.
class BuiltComponents {
 public:
  BuiltComponents();
  ~BuiltComponents() { SetAppDirectoryForTesting({}); }
};

// Registers the AVI splitter of the build's dll/, which the program makes
// by class alone (into the registry in force: a test's TempRegistry).
HRESULT RegisterAviSplitter();

// A folder whose dll/ holds `module` under `fileName` (e.g. "Tarsenel.so").
class SubstitutedComponent {
 public:
  SubstitutedComponent(const std::string& module, const std::string& fileName) {
    std::filesystem::create_directories(std::filesystem::path(dir_.Path()) / "dll");
    std::filesystem::copy_file(module, std::filesystem::path(dir_.Path()) / "dll" / fileName);
    SetAppDirectoryForTesting(dir_.Path());
  }
  ~SubstitutedComponent() { SetAppDirectoryForTesting({}); }

 private:
  test_support::TempDir dir_;
};

}  // namespace pelisk_test
