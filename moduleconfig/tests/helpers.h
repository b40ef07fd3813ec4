#pragma once
// Small helpers of the parameter-framework tests.

#include <cstdint>
#include <string>

#include "moduleconfig/tests/test_sets.h"
#include "platform/com/com_ptr.h"
#include "tests/support/variant_of.h"

namespace moduleconfig_test {

// Owns a test set through its own reference counting.
template <class S>
struct Owned {
  S* set = S::Create();
  ~Owned() {
    if (set) set->Release();
  }
  S* operator->() const { return set; }
};

inline ComPtr<IParamConfig> Param(IModuleConfig* config, const GUID& id) {
  ComPtr<IParamConfig> p;
  config->GetParamConfig(&id, p.ReleaseAndGetAddressOf());
  return p;
}

// A value as a 64-bit integer, whatever its integer type.
inline int64_t AsInt(const VARIANT& v) {
  Variant wide;
  if (FAILED(VariantChangeType(&wide, &v, 0, VT_I8))) return INT64_MIN;
  return wide.Get().llVal;
}

inline int64_t Pending(IModuleConfig* config, const GUID& id) {
  Variant v;
  Param(config, id)->GetValue(&v, FALSE);
  return AsInt(v.Get());
}

inline int64_t Committed(IModuleConfig* config, const GUID& id) {
  Variant v;
  config->GetValue(&id, &v);
  return AsInt(v.Get());
}

constexpr auto Int = test_support::VariantOf;

}  // namespace moduleconfig_test
