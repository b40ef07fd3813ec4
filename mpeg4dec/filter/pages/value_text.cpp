#include "mpeg4dec/filter/pages/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace settings_page {

std::string FormatValueText(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR: return BstrToUtf8(value.bstrVal);
    case VT_BOOL: return value.boolVal ? "True" : "False";
    case VT_I8: return fmt::format("{}", value.llVal);
    case VT_UI8: return fmt::format("{}", int64_t(value.ullVal));
    case VT_R8: return fmt::format("{:.2f}", value.dblVal);
    case VT_I1: return fmt::format("{}", value.cVal);
    case VT_UI1: return fmt::format("{}", value.bVal);
    case VT_I2: return fmt::format("{}", value.iVal);
    case VT_UI2: return fmt::format("{}", value.uiVal);
    default: return fmt::format("{}", value.lVal);
  }
}

namespace {

// The decimal integer at the start of the text, saturated to what 32 bits
// hold as signed or unsigned.
int64_t LeadingInteger(const std::string& text) {
  long long x = std::strtoll(text.c_str(), nullptr, 10);
  return std::clamp<long long>(x, INT32_MIN, UINT32_MAX);
}

double LeadingReal(const std::string& text) {
  double d = std::strtod(text.c_str(), nullptr);
  return std::isfinite(d) ? d : 0.0;
}

}  // namespace

void ParseValueText(std::string_view text, VARIANT* value) {
  std::string s(text);
  switch (value->vt) {
    case VT_I4: case VT_ERROR: case VT_INT:
      value->llVal = 0;
      value->lVal = int32_t(std::min<int64_t>(LeadingInteger(s), INT32_MAX));
      return;
    case VT_UI4: case VT_UINT:
      // Negative numbers wrap, so that "-1" gives back what -1 showed.
      value->llVal = 0;
      value->ulVal = uint32_t(LeadingInteger(s));
      return;
    case VT_I2: case VT_BOOL: case VT_I1: case VT_UI1: case VT_UI2:
      // A number too wide for the type is handed over whole, so that the
      // parameter refuses it rather than taking its low bits.
      value->vt = VT_I4;
      value->llVal = 0;
      value->lVal = int32_t(std::clamp<int64_t>(LeadingInteger(s), INT32_MIN, INT32_MAX));
      return;
    case VT_R4:
      value->fltVal = float(std::clamp(LeadingReal(s), -3.4e38, 3.4e38));
      return;
    case VT_R8: case VT_DATE:
      value->dblVal = LeadingReal(s);
      return;
    case VT_CY: {
      double units = LeadingReal(s) * 10000.0;
      value->cyVal.int64 = std::fabs(units) < 9.2e18 ? std::llround(units) : 0;
      return;
    }
    default:
      VariantClear(value);
      value->vt = VT_BSTR;
      value->bstrVal = BstrFromUtf8(s);
      return;
  }
}

}  // namespace settings_page
