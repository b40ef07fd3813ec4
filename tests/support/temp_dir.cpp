/*
 * Creates and removes the temporary directory, and swaps the registry variable for the whole
 * process while a ScopedRegistry lives.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "veloran-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedRegistry::ScopedRegistry() {
  if (const char* prev = std::getenv("VELORAN_REGISTRY_DIR")) {
    // Copied before setenv below can invalidate the pointer.
    previous_ = prev;
    hadPrevious_ = true;
  }
  setenv("VELORAN_REGISTRY_DIR", dir_.Path().c_str(), 1);
}

ScopedRegistry::~ScopedRegistry() {
  if (hadPrevious_) setenv("VELORAN_REGISTRY_DIR", previous_.c_str(), 1);
  else unsetenv("VELORAN_REGISTRY_DIR");
}

}  // namespace test_support
