/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, for well-formed text and for
 * damaged input. Damage must never fail the call: it turns into U+FFFD and the text around it
 * survives.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf.h"

namespace {

TEST(Utf, RoundTripsAsciiLatinAndSurrogatePairs) {
  std::string text = "Stream \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC";
  std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"Stream \u00E9t\u00E9 \u20AC \U0001F3AC");
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

struct BadUtf8 {
  const char* name;
  const char* bytes;
  std::u16string expected;
};

class Utf8Damage : public testing::TestWithParam<BadUtf8> {};

TEST_P(Utf8Damage, BecomesReplacementCharacters) { EXPECT_EQ(Utf8ToUtf16(GetParam().bytes), GetParam().expected); }

// A bad sequence costs one U+FFFD per byte, because decoding resumes at the very next byte: ED A0
// 80 gives three. The literal "\xFF" "b" is split since b would otherwise be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Damage,
                         testing::Values(BadUtf8{"CutTwoByte", "a\xC3", u"a\uFFFD"},
                                         BadUtf8{"CutThreeByte", "\xE2\x82", u"\uFFFD\uFFFD"},
                                         BadUtf8{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                                         BadUtf8{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                                         BadUtf8{"InvalidLeadByte", "\xFF" "b", u"\uFFFDb"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf, LoneSurrogateInUtf16BecomesReplacement) {
  std::u16string lone = {u'a', char16_t(0xD800), u'b'};
  EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
}

}  // namespace
