/*
 * Runs VariantChangeType over a table of source values and target types, checking either the
 * converted value or the exact error code. A successful result is converted once more to text, so
 * one string column can state the expected value for integers, reals, currency and strings alike.
 * The small builders below fill variants for the table, and a separate test covers conversion
 * where source and target are the same variant.
 */
#include <gtest/gtest.h>

#include <deque>

#include "platform/com/variant.h"
#include "tests/support/variant_of.h"

namespace {

constexpr auto Of = test_support::VariantOf;

struct Conversion {
  const char* name;
  VARIANT from;
  VARTYPE to;
  HRESULT hr;
  const char* text;  // the result as text, when it converts
};

class VariantConversion : public testing::TestWithParam<Conversion> {};

// Each result is read back through the text form, which covers both
// directions of the conversion to and from VT_BSTR.
TEST_P(VariantConversion, GivesTheValueOrNamesTheFailure) {
  const Conversion& c = GetParam();
  // The target starts as I4 77, so that a failed conversion which touches it is noticed.
  VARIANT out = Of(VT_I4, 77);
  EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr);
  if (FAILED(c.hr)) {
    EXPECT_EQ(out.vt, VT_I4) << "a failed conversion leaves the target alone";
    EXPECT_EQ(out.lVal, 77);
    return;
  }
  EXPECT_EQ(out.vt, c.to);
  Variant text;
  ASSERT_EQ(VariantChangeType(&text, &out, 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrToUtf8(text.Get().bstrVal), c.text);
  // The result may be a BSTR, which the plain VARIANT does not free by itself.
  VariantClear(&out);
}

// A text source of the table; the texts live as long as the table does.
VARIANT Text(const char* s) {
  // A deque keeps its elements in place as it grows at the end, so the string handles given out
  // earlier stay valid. The variants returned here only borrow the string and must not be cleared.
  static std::deque<Bstr> texts;
  texts.emplace_back(s);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = texts.back().Get();
  return v;
}

// Currency counts ten-thousandths: -15000 units are -1.5, and 25000 are 2.5.
VARIANT Cy(int64_t units) {
  VARIANT v = Of(VT_CY, 0);
  v.cyVal.int64 = units;
  return v;
}

// VT_R4 needs the float member; the other types used here, VT_R8 and VT_DATE, both store a double.
VARIANT Real(VARTYPE vt, double d) {
  VARIANT v = Of(vt, 0);
  if (vt == VT_R4) v.fltVal = float(d);
  else v.dblVal = d;
  return v;
}

// Limits are tested on both sides, such as 255 and 256 for UI1. Halves do not go to the even
// neighbour: 2.5 becomes 3, from text and from currency. The UI8 rows store -1, all bits set,
// which must read as 18446744073709551615 and not pass through a signed type. "012" is 12, not
// octal 10.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantConversion,
    testing::Values(
        Conversion{"IntToUI4", Of(VT_INT, 5), VT_UI4, S_OK, "5"},
        Conversion{"NegativeIntToUI4Overflows", Of(VT_INT, -1), VT_UI4, DISP_E_OVERFLOW, ""},
        Conversion{"UI4AboveIntMaxToI4Overflows", Of(VT_UI4, 0x80000000u), VT_I4, DISP_E_OVERFLOW, ""},
        Conversion{"I4ToUI1", Of(VT_I4, 255), VT_UI1, S_OK, "255"},
        Conversion{"I4256ToUI1Overflows", Of(VT_I4, 256), VT_UI1, DISP_E_OVERFLOW, ""},
        Conversion{"I4ToI1", Of(VT_I4, -128), VT_I1, S_OK, "-128"},
        Conversion{"I4ToI1Overflows", Of(VT_I4, 128), VT_I1, DISP_E_OVERFLOW, ""},
        Conversion{"I4ToUI2", Of(VT_I4, 65535), VT_UI2, S_OK, "65535"},
        Conversion{"I4ToUINT", Of(VT_I4, 7), VT_UINT, S_OK, "7"},
        Conversion{"UI8AboveI8MaxStaysExact", Of(VT_UI8, -1), VT_BSTR, S_OK, "18446744073709551615"},
        Conversion{"UI8AboveI8MaxToI8Overflows", Of(VT_UI8, -1), VT_I8, DISP_E_OVERFLOW, ""},
        Conversion{"ErrorToText", Of(VT_ERROR, -2147467259), VT_BSTR, S_OK, "-2147467259"},
        Conversion{"HResultToI4", Of(VT_HRESULT, 5), VT_I4, S_OK, "5"},
        Conversion{"DecimalTextToUI4", Text("12"), VT_UI4, S_OK, "12"},
        Conversion{"TextWithBlanksToI4", Text(" -3 "), VT_I4, S_OK, "-3"},
        Conversion{"LeadingZeroIsDecimal", Text("012"), VT_I4, S_OK, "12"},
        Conversion{"WordIsNoNumber", Text("abc"), VT_UI4, DISP_E_TYPEMISMATCH, ""},
        Conversion{"EmptyTextIsNoNumber", Text(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        Conversion{"TextTooBigForUI1", Text("256"), VT_UI1, DISP_E_OVERFLOW, ""},
        Conversion{"RealTextToR8", Text("2.5"), VT_R8, S_OK, "2.5"},
        Conversion{"RealTextRoundsToI4", Text("2.5"), VT_I4, S_OK, "3"},
        Conversion{"R4ToR8", Real(VT_R4, 0.5), VT_R8, S_OK, "0.5"},
        Conversion{"DateToR8", Real(VT_DATE, 39053.25), VT_R8, S_OK, "39053.25"},
        Conversion{"CurrencyToText", Cy(-15000), VT_BSTR, S_OK, "-1.5"},
        Conversion{"CurrencyRoundsToI4", Cy(25000), VT_I4, S_OK, "3"},
        Conversion{"I4ToCurrency", Of(VT_I4, 7), VT_CY, S_OK, "7"},
        Conversion{"TextToCurrency", Text("0.1234"), VT_CY, S_OK, "0.1234"},
        Conversion{"R8TooBigForI4", Real(VT_R8, 3e9), VT_I4, DISP_E_OVERFLOW, ""},
        Conversion{"R8TooBigForR4", Real(VT_R8, 1e39), VT_R4, DISP_E_OVERFLOW, ""},
        Conversion{"InterfaceIsNoNumber", Of(VT_DISPATCH, 0), VT_I4, DISP_E_TYPEMISMATCH, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// With one variant as both source and target, the old string has to be read before the result
// overwrites it, and freed afterwards.
TEST(VariantConversion, ConvertsInPlaceWhenTargetIsTheSource) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = BstrFromUtf8("42");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_UI4), S_OK) << "the text is freed";
  EXPECT_EQ(v.vt, VT_UI4);
  EXPECT_EQ(v.ulVal, 42u);
  VARIANT n = Of(VT_UI1, 9);
  ASSERT_EQ(VariantChangeType(&n, &n, VARIANT_NOVALUEPROP, VT_BSTR), S_OK);
  EXPECT_EQ(BstrToUtf8(n.bstrVal), "9");
  VariantClear(&n);
}

}  // namespace
