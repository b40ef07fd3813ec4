#pragma once
// Reading and writing a parameter's value of type T as a VARIANT of type VT.
// The parameter struct fields are 32-bit (or 8-bit) whatever the platform's
// `long` is, so T is always a fixed-width type.

#include <cstdint>

#include "platform/com/variant.h"

namespace ModuleConfig {

template <class T, VARTYPE VT>
struct VariantValue;

template <VARTYPE VT>
struct VariantValue<int32_t, VT> {
  static_assert(VT == VT_I4 || VT == VT_INT);
  static int32_t Read(const VARIANT& v) { return v.lVal; }
  static void Write(VARIANT* v, int32_t x) { v->vt = VT; v->lVal = x; }
};

template <VARTYPE VT>
struct VariantValue<uint32_t, VT> {
  static_assert(VT == VT_UI4 || VT == VT_UINT);
  static uint32_t Read(const VARIANT& v) { return v.ulVal; }
  static void Write(VARIANT* v, uint32_t x) { v->vt = VT; v->ulVal = x; }
};

template <>
struct VariantValue<uint8_t, VT_UI1> {
  static uint8_t Read(const VARIANT& v) { return v.bVal; }
  static void Write(VARIANT* v, uint8_t x) { v->vt = VT_UI1; v->bVal = x; }
};

// Takes the value of `in` as a T: unchanged (S_OK) when it already has type
// VT, else converted (S_FALSE) or the conversion's failure.
template <class T, VARTYPE VT>
HRESULT ToValue(const VARIANT& in, T* out) {
  if (in.vt == VT) {
    *out = VariantValue<T, VT>::Read(in);
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = VariantChangeType(&converted, &in, 0, VT);
  if (FAILED(hr)) return hr;
  *out = VariantValue<T, VT>::Read(converted);
  VariantClear(&converted);
  return S_FALSE;
}

}  // namespace ModuleConfig
