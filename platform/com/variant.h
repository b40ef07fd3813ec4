#pragma once
// VARIANT: the tagged value of component parameters, with the subset of
// types the suite exchanges.

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

struct IDispatch;

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Currency: a fixed-point number in units of 1/10000.
struct CY {
  int64_t int64;
};
// Days since 1899-12-30, the fraction being the time of day.
using DATE = double;
using SCODE = int32_t;

// VariantChangeType flag: convert an object by its value property. Objects
// have no late binding here, so the flag is accepted and changes nothing.
constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    int8_t cVal;
    uint8_t bVal;
    int16_t iVal;
    uint16_t uiVal;
    int32_t lVal;
    uint32_t ulVal;
    int32_t intVal;
    uint32_t uintVal;
    int64_t llVal;
    uint64_t ullVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    // With VT_BYREF set: the address of data owned elsewhere, full pointer
    // width so a record address survives on 64-bit.
    void* byref;
  };
};

void VariantInit(VARIANT* v);
// Frees what the variant owns (string, array, interface reference) and
// leaves it VT_EMPTY. A VT_BYREF variant owns nothing: its pointee stays.
HRESULT VariantClear(VARIANT* v);
// Deep copy: strings and arrays are duplicated, interfaces AddRef'ed; a
// VT_BYREF variant copies the address only.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts between the integer types (VT_I1 to VT_UI8, VT_INT, VT_UINT,
// VT_ERROR, VT_HRESULT), VT_BOOL, the real types (VT_R4, VT_R8, VT_DATE),
// VT_CY and VT_BSTR (decimal text). A value that does not fit the target
// gives DISP_E_OVERFLOW, text that is not a number and every other pair of
// types DISP_E_TYPEMISMATCH, as does any VT_BYREF source or target; dest is left as it was on failure. dest may be
// src.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

// Owns one VARIANT.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(int32_t x) : Variant() { v_.vt = VT_I4; v_.lVal = x; }
  explicit Variant(uint32_t x) : Variant() { v_.vt = VT_UI4; v_.ulVal = x; }
  explicit Variant(int64_t x) : Variant() { v_.vt = VT_I8; v_.llVal = x; }
  explicit Variant(double x) : Variant() { v_.vt = VT_R8; v_.dblVal = x; }
  explicit Variant(bool x) : Variant() { v_.vt = VT_BOOL; v_.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; }
  explicit Variant(std::string_view utf8) : Variant() { v_.vt = VT_BSTR; v_.bstrVal = BstrFromUtf8(utf8); }
  Variant(const Variant& o) : Variant() { VariantCopy(&v_, &o.v_); }
  Variant& operator=(const Variant& o) {
    if (this != &o) VariantCopy(&v_, &o.v_);
    return *this;
  }
  ~Variant() { VariantClear(&v_); }

  VARIANT* operator&() { return &v_; }
  const VARIANT& Get() const { return v_; }
  VARIANT* Ptr() { return &v_; }

 private:
  VARIANT v_;
};
