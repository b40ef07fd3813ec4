#pragma once
// A stand-in for the index builder, made by the builder's class while it
// lives, for what the real one seldom does: refusing index names, a
// progress given step by step, ending short of 100 % or failing. When asked
// it has the real builder write the index first, so what it reports at the
// end can be attached.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"

namespace graph_test {

struct FakeBuilderScript {
  int refusedNames = 0;  // this many names offered first are refused
  // get_Progress's answers in turn; the last one repeats.
  std::vector<std::pair<int16_t, HRESULT>> progress{{100, S_FALSE}};
  HRESULT status = S_OK;  // get_OperationStatus
  bool writeIndex = true;  // StartIndexing has the real builder write the index
};

class FakeIndexBuilder {
 public:
  // `tarsenel` is the real builder's component file.
  FakeIndexBuilder(FakeBuilderScript script, std::string tarsenel);
  ~FakeIndexBuilder();
  FakeIndexBuilder(const FakeIndexBuilder&) = delete;
  FakeIndexBuilder& operator=(const FakeIndexBuilder&) = delete;

  // Replaces get_Progress's answers from the next call on (its last one
  // repeating, as before).
  void SetProgress(std::vector<std::pair<int16_t, HRESULT>> progress);
  std::vector<std::string> NamesOffered() const;
  std::string IndexType() const;  // the text put_IndexTypeGUID received
  int Created() const;            // builders made
  bool Released() const;          // every builder made was released
};

}  // namespace graph_test
