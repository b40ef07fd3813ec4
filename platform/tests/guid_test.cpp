/*
 * Checks the conversions between a GUID, its text and its 16 stored bytes, along with ordering. A
 * single sample is carried through the tests, so text and byte values can be compared digit by
 * digit.
 */
#include <gtest/gtest.h>

#include "platform/com/guid.h"

namespace {

// Being constexpr, the sample is parsed at compile time, whereas ParseGuid below works on text at
// run time.
constexpr GUID kSample = MakeGuid("{A888F561-58E4-11D0-A68A-0000837E3100}");

TEST(Guid, FormatsBracedUpperCase) {
  EXPECT_EQ(GuidToString(kSample), "{A888F561-58E4-11D0-A68A-0000837E3100}");
  EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, FieldsComeFromTheTextInOrder) {
  EXPECT_EQ(kSample.Data1, 0xA888F561u);
  EXPECT_EQ(kSample.Data2, 0x58E4);
  EXPECT_EQ(kSample.Data3, 0x11D0);
  EXPECT_EQ(kSample.Data4[0], 0xA6);
  EXPECT_EQ(kSample.Data4[7], 0x00);
}

TEST(Guid, ParsesEitherCaseWithOrWithoutBraces) {
  EXPECT_EQ(ParseGuid("{a888f561-58e4-11d0-a68a-0000837e3100}"), kSample);
  EXPECT_EQ(ParseGuid("A888F561-58E4-11D0-A68A-0000837E3100"), kSample);
  EXPECT_TRUE(IsEqualGUID(*ParseGuid(GuidToString(kSample)), kSample));
}

// The table covers text that is empty, too short or too long, has a wrong separator, a non-hex
// digit or wrong brackets, or lacks the closing brace or the dashes.
class GuidGarbage : public testing::TestWithParam<const char*> {};

TEST_P(GuidGarbage, IsRefused) { EXPECT_FALSE(ParseGuid(GetParam()).has_value()); }

INSTANTIATE_TEST_SUITE_P(Table, GuidGarbage,
                         testing::Values("", "{}", "{A888F561-58E4-11D0-A68A-0000837E310}",
                                         "{A888F561-58E4-11D0-A68A-0000837E31000}",
                                         "{A888F561+58E4-11D0-A68A-0000837E3100}",
                                         "{G888F561-58E4-11D0-A68A-0000837E3100}",
                                         "(A888F561-58E4-11D0-A68A-0000837E3100)",
                                         "{A888F561-58E4-11D0-A68A-0000837E3100",
                                         "A888F56158E411D0A68A0000837E3100"));

TEST(Guid, StoredBytesAreLittleEndianInTheFirstThreeFields) {
  auto b = GuidToBytesLE(kSample);
  // Data1 is 0xA888F561, so its lowest byte 0x61 comes first and 0xA8 fourth. From byte 8 on,
  // Data4 keeps the order of the text.
  EXPECT_EQ(b[0], 0x61);
  EXPECT_EQ(b[3], 0xA8);
  EXPECT_EQ(b[4], 0xE4);
  EXPECT_EQ(b[6], 0xD0);
  EXPECT_EQ(b[8], 0xA6);
  EXPECT_EQ(GuidFromBytesLE(b.data()), kSample);
}

TEST(Guid, OrdersForUseAsMapKey) {
  GUID a = kSample, b = kSample;
  // The sample ends in 0, so the two differ in the final byte alone and the comparison has to
  // reach it.
  b.Data4[7] = 1;
  EXPECT_LT(a, b);
  EXPECT_NE(a, b);
}

}  // namespace
