#pragma once
// A fresh directory under $TMPDIR, removed with everything in it.

#include <string>

namespace test_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points VELORAN_REGISTRY_DIR at a private temp dir for the test's lifetime.
class ScopedRegistry {
 public:
  ScopedRegistry();
  ~ScopedRegistry();
  const std::string& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace test_support
