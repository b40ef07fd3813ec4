/*
 * Checks the two conversions behind the Settings page: a VARIANT to the text shown, and a typed
 * text back to a VARIANT whose type is set beforehand. Tables cover the integer types and their
 * limits; separate tests cover reals, currency and strings, whose results lie in other members of
 * the union.
 */
#include <gtest/gtest.h>

#include "mpeg4dec/filter/pages/value_text.h"
#include "tests/support/variant_of.h"

namespace settings_page {
namespace {

constexpr auto Of = test_support::VariantOf;

// Sets the type first and then writes the double into the union, as the integer passed to Of
// cannot carry a fraction.
VARIANT Real(double d) {
  VARIANT v = Of(VT_R8, 0);
  v.dblVal = d;
  return v;
}

struct FormatCase {
  const char* name;
  VARIANT value;
  const char* text;
};

class FormatValue : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, ShowsTheValueAsThePageDoes) { EXPECT_EQ(FormatValueText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, FormatValue,
                         testing::Values(FormatCase{"BoolTrue", Of(VT_BOOL, VARIANT_TRUE), "True"},
                                         FormatCase{"BoolFalse", Of(VT_BOOL, 0), "False"},
                                         FormatCase{"UI4MaxShowsSigned", Of(VT_UI4, 0xFFFFFFFFu), "-1"},
                                         FormatCase{"I4", Of(VT_I4, -12), "-12"},
                                         FormatCase{"UI1", Of(VT_UI1, 200), "200"},
                                         FormatCase{"I8", Of(VT_I8, 1234567890123), "1234567890123"},
                                         FormatCase{"R8TwoDecimals", Real(2.5), "2.50"},
                                         FormatCase{"R8Rounds", Real(1.0 / 3), "0.33"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatValue, TextAsItIsAndNullTextEmpty) {
  Variant text(std::string_view("Decode anyway"));
  EXPECT_EQ(FormatValueText(text.Get()), "Decode anyway");
  // A null BSTR counts as an empty string in COM, so it must format as "" and not be dereferenced.
  VARIANT none = Of(VT_BSTR, 0);
  EXPECT_EQ(FormatValueText(none), "");
}

struct ParseCase {
  const char* name;
  VARTYPE type;
  const char* text;
  VARTYPE resultType;
  int64_t value;  // the first 32 bits as a signed number
};

class ParseValue : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, TakesTheNumberTheTextStartsWith) {
  // The filler is nonzero, so a parse that left the old bits in place would fail, the cases
  // expecting 0 included.
  VARIANT v = Of(GetParam().type, 0x5555555555555555);
  ParseValueText(GetParam().text, &v);
  EXPECT_EQ(v.vt, GetParam().resultType);
  EXPECT_EQ(v.lVal, GetParam().value);
}

// "99999999999" is first limited to 4294967295 and then, for VT_I4, to 2147483647. "4294967295"
// fits VT_UI4 and reads as -1 through lVal. "300" for VT_UI1 comes back as VT_I4; its low byte
// alone would be 44.
INSTANTIATE_TEST_SUITE_P(Table, ParseValue,
                         testing::Values(ParseCase{"TrailingJunkIgnored", VT_I4, "12abc", VT_I4, 12},
                                         ParseCase{"NoNumberIsZero", VT_I4, "abc", VT_I4, 0},
                                         ParseCase{"BlanksAndSign", VT_INT, "  -7", VT_INT, -7},
                                         ParseCase{"MinusOneIsUI4Max", VT_UI4, "-1", VT_UI4, -1},
                                         ParseCase{"UI4AboveIntMax", VT_UI4, "4294967295", VT_UI4, -1},
                                         ParseCase{"SaturatesAt32Bits", VT_I4, "99999999999", VT_I4, INT32_MAX},
                                         ParseCase{"NarrowTypeKeepsTheWholeNumber", VT_UI1, "300", VT_I4, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseValue, RealsAndTexts) {
  VARIANT r = Of(VT_R8, 0);
  ParseValueText("2.75 units", &r);
  EXPECT_EQ(r.dblVal, 2.75);
  VARIANT f = Of(VT_R4, 0);
  ParseValueText("0.5", &f);
  EXPECT_EQ(f.fltVal, 0.5f);
  VARIANT cy = Of(VT_CY, 0);
  ParseValueText("1.25", &cy);
  // Currency counts ten-thousandths, so 1.25 is stored as 12500.
  EXPECT_EQ(cy.cyVal.int64, 12500);
  Variant text(std::string_view("old"));
  // The variant already owns a string, which the parse clears before it stores the new one.
  ParseValueText("new", text.Ptr());
  EXPECT_EQ(text.Get().vt, VT_BSTR);
  EXPECT_EQ(BstrToUtf8(text.Get().bstrVal), "new");
}

}  // namespace
}  // namespace settings_page
