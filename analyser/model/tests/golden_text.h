#pragma once
// The golden-text table of element descriptions: a row names a stream, an
// element index in the store, the element's kind and its exact text closed
// and open. Each test file instantiates ElementGolden with its own rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "analyser/model/format_probes.h"

namespace model_test {

struct GoldenText {
  const char* name;
  const char* fixture;
  int64_t index;
  int32_t kind;
  const char* closed;
  const char* open = nullptr;  // null: the same as closed
  // Null: the session's own probe order.
  std::span<const FormatRow> (*order)() = nullptr;
};

class ElementGolden : public testing::TestWithParam<GoldenText> {};

inline std::string GoldenName(const testing::TestParamInfo<GoldenText>& info) { return info.param.name; }

}  // namespace model_test
