#pragma once
// The suite's components with the index builder and reader registered
// (once for the whole test program: registering takes about a second),
// index files going to a private cache folder for each test, and the
// builder run to the end on a file.

#include <gtest/gtest.h>

#include <string>

#include "qualitycmp/graph/tests/graph_components.h"
#include "tests/support/temp_dir.h"

namespace graph_test {

class IndexingComponents {
 public:
  IndexingComponents();
  ~IndexingComponents();
  IndexingComponents(const IndexingComponents&) = delete;
  IndexingComponents& operator=(const IndexingComponents&) = delete;

  // Where the sources' index files go.
  std::string IndexFolder() const { return cache_.File("veloran/sablemere"); }
  // The files in that folder now, by name.
  std::vector<std::string> IndexFiles() const;
  static std::string Tarsenel() { return RegisteredComponents::File("Tarsenel.so"); }

 private:
  test_support::TempDir cache_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Has the registered index builder index `media` into `index`.
HRESULT BuildIndex(const std::string& media, const std::string& index);

}  // namespace graph_test
