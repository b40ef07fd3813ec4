#pragma once
// A private class registry for one test: VELORAN_REGISTRY_DIR points at a
// temp dir, the engine's built-in classes are in, and mock classes can be
// added as built-ins with the filter data graph building reads. Everything
// added is taken out again at the end.

#include <vector>

#include "platform/com/class_factory.h"
#include "platform/dshow/filterregistry.h"
#include "tests/support/temp_dir.h"

namespace dshow_test {

class TempRegistry {
 public:
  TempRegistry();
  ~TempRegistry();
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  // Makes `filter.clsid` creatable in this process and lists it for graph
  // building.
  void AddBuiltinFilter(const RegisteredFilter& filter, ComCreateFunction create);
  const std::string& Path() const { return registry_.Path(); }

 private:
  test_support::ScopedRegistry registry_;
  std::vector<CLSID> added_;
};

}  // namespace dshow_test
