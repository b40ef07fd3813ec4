#pragma once
// A VARIANT of a given type whose eight value bytes are `bits`: the short
// way to write the numeric values of test tables.

#include <cstdint>

#include "platform/com/variant.h"

namespace test_support {

inline VARIANT VariantOf(VARTYPE vt, int64_t bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.llVal = bits;
  return v;
}

}  // namespace test_support
