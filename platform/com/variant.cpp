/*
 * Implements the lifetime and conversion rules of VARIANT. Clearing and copying choose the union
 * member by vt. A conversion has two stages: the source is read into a Number, from its field or
 * from text, and StoreNumber then writes that Number as the target type. Results are built in a
 * local variant and dest is replaced only once they are complete, which leaves dest intact on
 * failure and lets it be the same variant as src.
 */
#include "platform/com/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "platform/com/dispatch.h"
#include "platform/text/utf.h"

// Overwrites without releasing anything, so it suits raw memory; a variant that already owns
// something must go through VariantClear.
void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  // This member is as wide as the union, so the pointer members read as null too.
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // Tested before VT_ARRAY because the flags combine: an array passed by reference must not be
  // destroyed here.
  if (v->vt & VT_BYREF) {
    // the pointee belongs to whoever handed out its address
  } else if (v->vt & VT_ARRAY) {
    SafeArrayDestroy(v->parray);
  } else if (v->vt == VT_BSTR) {
    SysFreeString(v->bstrVal);
  } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
    v->punkVal->Release();
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // The bitwise copy settles vt and all plain values; the branches below only replace what needs
  // its own copy or reference. Null strings, arrays and interfaces stay null.
  VARIANT tmp = *src;
  if (src->vt & VT_BYREF) {
    // an address: the copy refers to the same data
  } else if (src->vt & VT_ARRAY) {
    if (src->parray) {
      HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (src->vt == VT_BSTR) {
    if (src->bstrVal) {
      // Copies by stored length, so characters after an embedded null survive.
      tmp.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!tmp.bstrVal) return E_OUTOFMEMORY;
    }
  } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
    if (tmp.punkVal) tmp.punkVal->AddRef();
  }
  // Comes after every step that can fail, and after the AddRef above: if dest holds the last other
  // reference to the same object, the object survives this release.
  VariantClear(dest);
  *dest = tmp;
  return S_OK;
}

namespace {

// A numeric source value: integers (and currency, in 1/10000 units) stay
// exact; reals are kept as double.
struct Number {
  // Selects the valid field: i for Integer and Currency, u for Unsigned, d for Real.
  enum Kind { Integer, Unsigned, Real, Currency } kind = Integer;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
};

// Integer cases leave kind at its default, so n must be freshly constructed.
bool ReadNumber(const VARIANT& v, Number* n) {
  switch (v.vt) {
    case VT_EMPTY: n->i = 0; return true;
    case VT_I1: n->i = v.cVal; return true;
    case VT_UI1: n->i = v.bVal; return true;
    case VT_I2: n->i = v.iVal; return true;
    case VT_UI2: n->i = v.uiVal; return true;
    case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: n->i = v.lVal; return true;
    case VT_UI4: case VT_UINT: n->i = v.ulVal; return true;
    case VT_I8: n->i = v.llVal; return true;
    case VT_UI8: n->kind = Number::Unsigned; n->u = v.ullVal; return true;
    case VT_BOOL: n->i = v.boolVal ? -1 : 0; return true;
    case VT_R4: n->kind = Number::Real; n->d = v.fltVal; return true;
    case VT_R8: case VT_DATE: n->kind = Number::Real; n->d = v.dblVal; return true;
    case VT_CY: n->kind = Number::Currency; n->i = v.cyVal.int64; return true;
    default: return false;
  }
}

// Decimal text: an integer, else a real number; surrounding blanks allowed.
bool ParseNumber(BSTR text, Number* n) {
  std::string s = BstrToUtf8(text);
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  s = s.substr(b, e - b + 1);
  char* end = nullptr;
  errno = 0;
  // Integers are tried before reals because a double cannot hold every 64-bit value.
  // "9223372036854775808" is one too large here, sets errno and is picked up by the unsigned
  // attempt.
  long long x = std::strtoll(s.c_str(), &end, 10);
  if (*end == '\0' && errno == 0) {
    n->i = x;
    return true;
  }
  // strtoull accepts a minus sign and wraps the result, so negative text goes straight to the real
  // number attempt.
  if (s[0] != '-') {
    errno = 0;
    unsigned long long ux = std::strtoull(s.c_str(), &end, 10);
    if (*end == '\0' && errno == 0) {
      n->kind = Number::Unsigned;
      n->u = ux;
      return true;
    }
  }
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  // Refuses trailing characters ("12px"), values out of range ("1e999") and the words strtod reads
  // as infinity or NaN.
  if (*end != '\0' || errno || !std::isfinite(d)) return false;
  n->kind = Number::Real;
  n->d = d;
  return true;
}

double AsReal(const Number& n) {
  switch (n.kind) {
    case Number::Unsigned: return double(n.u);
    case Number::Real: return n.d;
    case Number::Currency: return double(n.i) / 10000.0;
    default: return double(n.i);
  }
}

// The integer a number rounds to (halves away from zero); false when it is
// beyond 64 bits.
bool AsInteger(const Number& n, int64_t* x, bool* huge) {
  *huge = false;
  switch (n.kind) {
    case Number::Integer: *x = n.i; return true;
    case Number::Unsigned:
      // x then holds the same bits and looks negative; huge tells the caller that the value is
      // really above INT64_MAX.
      if (n.u > uint64_t(INT64_MAX)) *huge = true;
      *x = int64_t(n.u);
      return true;
    case Number::Currency: *x = (n.i >= 0 ? n.i + 5000 : n.i - 5000) / 10000; return true;
    case Number::Real:
      // Written as a negated range so that NaN fails as well. The bounds lie just inside the
      // 64-bit range, which keeps the cast below defined.
      if (!(n.d > -9.2e18 && n.d < 9.2e18)) return false;
      *x = static_cast<int64_t>(n.d < 0 ? n.d - 0.5 : n.d + 0.5);
      return true;
  }
  return false;
}

std::string NumberText(const Number& n) {
  switch (n.kind) {
    case Number::Integer: return std::to_string(n.i);
    case Number::Unsigned: return std::to_string(n.u);
    case Number::Real: return fmt::format("{}", n.d);
    case Number::Currency: {
      // The sign is printed separately because -5000 / 10000 is 0 and would lose it: -5000 gives
      // "-0.5000", trimmed to "-0.5". For 20000 the zeros go first and then the bare point,
      // leaving "2".
      std::string t = fmt::format("{}{}.{:04}", n.i < 0 ? "-" : "", (n.i < 0 ? -(n.i / 10000) : n.i / 10000),
                                  n.i < 0 ? -(n.i % 10000) : n.i % 10000);
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      return t;
    }
  }
  return {};
}

// Stores n as type vt in r, or reports why it cannot.
HRESULT StoreNumber(VARIANT* r, const Number& n, VARTYPE vt) {
  // Set before the value is known to fit, so after a failure r must be discarded, as
  // VariantChangeType does.
  r->vt = vt;
  if (vt == VT_R4 || vt == VT_R8 || vt == VT_DATE) {
    double d = AsReal(n);
    if (vt == VT_R4) {
      if (std::fabs(d) > 3.402823466e38) return DISP_E_OVERFLOW;
      r->fltVal = float(d);
    } else {
      r->dblVal = d;
    }
    return S_OK;
  }
  if (vt == VT_BSTR) {
    r->bstrVal = BstrFromUtf8(NumberText(n));
    return r->bstrVal ? S_OK : E_OUTOFMEMORY;
  }
  if (vt == VT_CY) {
    if (n.kind == Number::Currency) {
      r->cyVal.int64 = n.i;
      return S_OK;
    }
    double d = AsReal(n) * 10000.0;
    if (!(d > -9.2e18 && d < 9.2e18)) return DISP_E_OVERFLOW;
    r->cyVal.int64 = std::llround(d);
    return S_OK;
  }
  int64_t x = 0;
  bool huge = false;
  if (!AsInteger(n, &x, &huge)) return DISP_E_OVERFLOW;
  if (vt == VT_UI8) {
    // A negative x is a real negative only when huge is unset; otherwise the cast below restores
    // the original unsigned value.
    if (x < 0 && !huge) return DISP_E_OVERFLOW;
    r->ullVal = uint64_t(x);
    return S_OK;
  }
  if (huge) return DISP_E_OVERFLOW;
  auto fits = [&](int64_t lo, int64_t hi) { return x >= lo && x <= hi; };
  switch (vt) {
    case VT_I1: if (!fits(INT8_MIN, INT8_MAX)) return DISP_E_OVERFLOW; r->cVal = int8_t(x); return S_OK;
    case VT_UI1: if (!fits(0, UINT8_MAX)) return DISP_E_OVERFLOW; r->bVal = uint8_t(x); return S_OK;
    case VT_I2: if (!fits(INT16_MIN, INT16_MAX)) return DISP_E_OVERFLOW; r->iVal = int16_t(x); return S_OK;
    case VT_UI2: if (!fits(0, UINT16_MAX)) return DISP_E_OVERFLOW; r->uiVal = uint16_t(x); return S_OK;
    case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT:
      if (!fits(INT32_MIN, INT32_MAX)) return DISP_E_OVERFLOW;
      r->lVal = int32_t(x);
      return S_OK;
    case VT_UI4: case VT_UINT: if (!fits(0, UINT32_MAX)) return DISP_E_OVERFLOW; r->ulVal = uint32_t(x); return S_OK;
    case VT_I8: r->llVal = x; return S_OK;
    case VT_BOOL: r->boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  // Nothing is known about what an address points to.
  if ((src->vt | vt) & VT_BYREF) return DISP_E_TYPEMISMATCH;
  // The one route by which arrays and interface pointers succeed; for any other target ReadNumber
  // refuses them.
  if (src->vt == vt) return VariantCopy(dest, src);
  Number n;
  bool ok = src->vt == VT_BSTR ? ParseNumber(src->bstrVal, &n) : ReadNumber(*src, &n);
  if (!ok) return DISP_E_TYPEMISMATCH;
  VARIANT r;
  VariantInit(&r);
  HRESULT hr = StoreNumber(&r, n, vt);
  if (FAILED(hr)) return hr;
  // The value already lives in r, so clearing is harmless even when dest is src.
  VariantClear(dest);
  *dest = r;
  return S_OK;
}
