/*
 * Checks length-prefixed UTF-16 strings at three levels: the raw allocation calls, the owning Bstr
 * wrapper and the BstrOut helper for out parameters. Strings from the raw calls and from BstrOut
 * are freed by the test itself, while Bstr objects clean up with their scope.
 */
#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace {

TEST(Bstr, NullIsAnEmptyString) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(BstrToUtf8(nullptr), "");
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, KeepsLengthPrefixAndEmbeddedNul) {
  const char16_t text[] = {u'a', 0, u'b'};
  // The count is given, so the zero in the middle is kept as text: 3 units, 6 bytes.
  BSTR s = SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], 0) << "terminated after the counted characters";
  EXPECT_EQ(s[2], u'b');
  SysFreeString(s);
}

TEST(Bstr, AllocWithoutTextGivesZeroedString) {
  BSTR s = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(s[i], 0);
  SysFreeString(s);
}

TEST(Bstr, ConvertsFromAndToUtf8) {
  Bstr s("C:/Media/caf\xC3\xA9.mpg");
  // 9 units for "C:/Media/", 4 for the name and 4 for ".mpg" make 17, although the UTF-8 text has
  // 18 bytes.
  EXPECT_EQ(s.Length(), 17u);
  EXPECT_EQ(s.Get()[12], u'\u00E9');
  EXPECT_EQ(s.Utf8(), "C:/Media/caf\xC3\xA9.mpg");
  Bstr copy = s;
  EXPECT_NE(copy.Get(), s.Get());
  EXPECT_EQ(copy.Utf8(), s.Utf8());
}

TEST(Bstr, OutCopyIsEmptyNotNullForEmptyText) {
  BSTR out = nullptr;
  ASSERT_EQ(BstrOut(u"", &out), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(SysStringLen(out), 0u);
  SysFreeString(out);
  ASSERT_EQ(BstrOut(u"ab", &out), S_OK);
  EXPECT_EQ(BstrView(out), u"ab");
  SysFreeString(out);
  EXPECT_EQ(BstrOut(u"ab", nullptr), E_POINTER);
}

}  // namespace
