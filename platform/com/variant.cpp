#include "platform/com/variant.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/text/utf.h"

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (v->vt & VT_ARRAY) SafeArrayDestroy(v->parray);
  else if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  else if (v->vt == VT_UNKNOWN && v->punkVal) v->punkVal->Release();
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT tmp = *src;
  if (src->vt & VT_ARRAY) {
    if (src->parray) {
      HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (src->vt == VT_BSTR) {
    if (src->bstrVal) {
      tmp.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!tmp.bstrVal) return E_OUTOFMEMORY;
    }
  } else if (src->vt == VT_UNKNOWN) {
    if (tmp.punkVal) tmp.punkVal->AddRef();
  }
  VariantClear(dest);
  *dest = tmp;
  return S_OK;
}

namespace {

bool IsInteger(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_BOOL: return true;
    default: return false;
  }
}

int64_t IntegerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: case VT_INT: return v.lVal;
    case VT_UI4: case VT_UINT: return v.ulVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return static_cast<int64_t>(v.ullVal);
    case VT_BOOL: return v.boolVal ? -1 : 0;
    default: return 0;
  }
}

// Stores x as type vt, or reports an overflow.
HRESULT StoreInteger(VARIANT* dest, int64_t x, VARTYPE vt) {
  auto fits = [&](int64_t lo, int64_t hi) { return x >= lo && x <= hi; };
  VARIANT r;
  VariantInit(&r);
  r.vt = vt;
  switch (vt) {
    case VT_I1: if (!fits(INT8_MIN, INT8_MAX)) return MakeHResult(0x8002000Au); r.cVal = int8_t(x); break;
    case VT_UI1: if (!fits(0, UINT8_MAX)) return MakeHResult(0x8002000Au); r.bVal = uint8_t(x); break;
    case VT_I2: if (!fits(INT16_MIN, INT16_MAX)) return MakeHResult(0x8002000Au); r.iVal = int16_t(x); break;
    case VT_UI2: if (!fits(0, UINT16_MAX)) return MakeHResult(0x8002000Au); r.uiVal = uint16_t(x); break;
    case VT_I4: case VT_INT: if (!fits(INT32_MIN, INT32_MAX)) return MakeHResult(0x8002000Au); r.lVal = int32_t(x); break;
    case VT_UI4: case VT_UINT: if (!fits(0, UINT32_MAX)) return MakeHResult(0x8002000Au); r.ulVal = uint32_t(x); break;
    case VT_I8: r.llVal = x; break;
    case VT_UI8: if (x < 0) return MakeHResult(0x8002000Au); r.ullVal = uint64_t(x); break;
    case VT_BOOL: r.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4: r.fltVal = float(x); break;
    case VT_R8: r.dblVal = double(x); break;
    case VT_BSTR: r.bstrVal = BstrFromUtf8(std::to_string(x)); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  VariantClear(dest);
  *dest = r;
  return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (src->vt == vt) return VariantCopy(dest, src);
  if (IsInteger(src->vt)) return StoreInteger(dest, IntegerOf(*src), vt);
  if (src->vt == VT_R4 || src->vt == VT_R8) {
    double d = src->vt == VT_R4 ? src->fltVal : src->dblVal;
    if (vt == VT_R4 || vt == VT_R8) {
      VARIANT r;
      VariantInit(&r);
      r.vt = vt;
      if (vt == VT_R4) r.fltVal = float(d);
      else r.dblVal = d;
      VariantClear(dest);
      *dest = r;
      return S_OK;
    }
    if (vt == VT_BSTR) {
      VARIANT r;
      VariantInit(&r);
      r.vt = VT_BSTR;
      r.bstrVal = BstrFromUtf8(std::to_string(d));
      VariantClear(dest);
      *dest = r;
      return S_OK;
    }
    if (!(d > -9.3e18 && d < 9.3e18)) return MakeHResult(0x8002000Au);
    return StoreInteger(dest, static_cast<int64_t>(d < 0 ? d - 0.5 : d + 0.5), vt);
  }
  if (src->vt == VT_BSTR) {
    std::string text = BstrToUtf8(src->bstrVal);
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno) return DISP_E_TYPEMISMATCH;
    return StoreInteger(dest, x, vt);
  }
  return DISP_E_TYPEMISMATCH;
}
