/*
 * Pins the texts of the name tables and the range check of NameOf. The first suite looks up single
 * values, chosen where a table is easy to get wrong: at its last entry, at a repeated or reserved
 * one, or just outside the range. The second part rebuilds the MPEG-4 profile and level list in a
 * map of its own and compares all 256 indices with the generated table. The expected texts are
 * written out again here, so a wanted change of a text has to be made in both places.
 */
#include "mainprog/views/names/syntax_value_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

using namespace syntax_names;

// One lookup with its result. NameOf has already run when the case is built, so the test body only
// compares.
struct NameCase {
  // Becomes part of the test's name, so it must be unique in the suite and made of letters and
  // digits only.
  const char* label;
  std::string_view actual;
  std::string_view expected;
};

class SyntaxValueNames : public ::testing::TestWithParam<NameCase> {};

// The comparison is exact, including case and blanks, which is what tells "extended PAR" from
// "Extended PAR".
TEST_P(SyntaxValueNames, HoldsTheExactText) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

// The last cases probe the two limits of NameOf separately. 14 lies inside 0..1000 but past the 14
// entries of the aspect ratio table, and 4 has an entry among the slice types but lies below the
// allowed 5; both give "error". A fallback passed by the caller replaces that word, as 200 shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxValueNames,
    ::testing::Values(
        NameCase{"SliceTypesRepeatFromFive", NameOf(0, 9, 7, AvcSliceTypeNames), "I slice"},
        NameCase{"IntraMbType13", NameOf(0, 25, 13, AvcIMbTypeNames), "I_16x16_0_0_1"},
        NameCase{"IntraMbType25", NameOf(0, 25, 25, AvcIMbTypeNames), "I_PCM"},
        NameCase{"H263ParReserved", NameOf(0, 15, 6, H263ParNames), "Reserved"},
        NameCase{"FieldSequenceEndsWithABlank", NameOf(0, 7, 3, FieldSequenceNames), "frame:2 field:4 "},
        NameCase{"PictureCodingTypeQuotes", NameOf(0, 7, 1, Mpeg2PictureCodingTypeNames), "\"I\" intra-coded"},
        NameCase{"TransferCharacteristicsAsPrimaries", NameOf(0, 7, 4, TransferCharacteristicsNames),
                 "ITU-R Recommendation 624-4 System M"},
        NameCase{"MatrixCoefficientsFcc", NameOf(0, 7, 4, MatrixCoefficientsNames), "FCC"},
        NameCase{"Mpeg2Level1440", NameOf(0, 15, 6, Mpeg2LevelNames), "High 1440"},
        NameCase{"Mpeg2Profile422", NameOf(0, 8, 8, Mpeg2ProfileNames), "422"},
        NameCase{"IntraDcVlcThreshold", NameOf(0, 7, 6, Mpeg4IntraDcVlcThrNames),
                 "Switch to Intra AC VLC at running Qp >=23"},
        NameCase{"Mpeg4ParExtended", NameOf(0, 15, 15, Mpeg4ParNames), "extended PAR"},
        NameCase{"H263ParExtended", NameOf(0, 15, 15, H263ParNames), "Extended PAR"},
        NameCase{"PicStructTripling", NameOf(0, 15, 8, AvcPicStructNames), "frame tripling"},
        NameCase{"BMbTypeLast", NameOf(0, 23, 23, AvcBMbTypeNames), "B_Skip"},
        NameCase{"AboveTheCheckedRange", NameOf(0, 3, 4, ChromaFormatNames), "error"},
        NameCase{"BelowTheCheckedRange", NameOf(0, 3, -1, ChromaFormatNames), "error"},
        NameCase{"OwnFallback", NameOf(0, 13, 200, AvcAspectRatioNames, "reserved"), "reserved"},
        NameCase{"RangeWiderThanTheTable", NameOf(0, 1000, 14, AvcAspectRatioNames), "error"},
        NameCase{"RangeStartingInside", NameOf(5, 9, 4, AvcSliceTypeNames), "error"}),
    [](const auto& info) { return std::string(info.param.label); });

// The listed profile and level pairs, written out index by index.
std::map<int, std::pair<std::string, std::string>> ListedProfileLevels() {
  // Holds only the indices with a text of their own; the test takes an index that is absent here
  // as reserved.
  std::map<int, std::pair<std::string, std::string>> listed;
  // Numbers the levels upwards from firstLevel: for 0x32..0x34 starting at 2, index 0x33 gives 2 +
  // 1, "Level 3". It computes the texts which the table under test spells out, so a slip in one is
  // not repeated in the other.
  auto range = [&](int first, int last, const std::string& profile, int firstLevel) {
    for (int i = first; i <= last; ++i) listed[i] = {profile, "Level " + std::to_string(firstLevel + i - first)};
  };
  range(0x01, 0x03, "Simple Profile", 1);
  listed[0x08] = {"Simple Profile", "Level 0"};
  range(0x10, 0x12, "Simple Scalable Profile", 0);
  range(0x21, 0x22, "Core Profile", 1);
  range(0x32, 0x34, "Main Profile", 2);
  listed[0x42] = {"N-bit Profile", "Level 2"};
  listed[0x51] = {"Scalable Texture Profile", "Level 1"};
  range(0x61, 0x62, "Simple Face Animation Profile", 1);
  range(0x63, 0x64, "Simple FBA Profile", 1);
  range(0x71, 0x72, "Basic Animated Texture Profile", 1);
  range(0x81, 0x82, "Hybrid Profile", 1);
  range(0x91, 0x94, "Advanced Real Time Simple Profile", 1);
  range(0xA1, 0xA3, "Core Scalable Profile", 1);
  range(0xB1, 0xB4, "Advanced Coding Efficiency Profile", 1);
  range(0xC1, 0xC2, "Advanced Core Profile", 1);
  range(0xD1, 0xD3, "Advanced Scalable Texture", 1);
  range(0xE1, 0xE4, "Simple Studio Profile", 1);
  range(0xE5, 0xE8, "Core Studio Profile", 1);
  range(0xF0, 0xF5, "Advanced Simple Profile", 0);
  // Set by hand because "3b" is not a number the helper could produce.
  listed[0xF7] = {"Advanced Simple  Profile", "Level 3b"};
  range(0xF8, 0xFD, "Fine Granularity Scalable Profile", 0);
  // The escape value needs its entry here, or the test would expect the plain "Reserved" pair.
  listed[0xFF] = {"Reserved for Escape", "Reserved for Escape"};
  return listed;
}

// Goes through all indices and not just the listed ones, so a range that is one too long or too
// short also shows up at its reserved neighbours.
TEST(Mpeg4ProfileLevelNames, EveryIndexHoldsItsListedPairOrReserved) {
  const auto listed = ListedProfileLevels();
  for (int i = 0; i < 256; ++i) {
    const ProfileLevelName name = NameOf(0, 255, i, Mpeg4ProfileLevelNames);
    const auto it = listed.find(i);
    const std::pair<std::string, std::string> expected =
        it == listed.end() ? std::pair<std::string, std::string>{"Reserved", "Reserved"} : it->second;
    // Profile and level are checked apart, and the index is added to the message because the loop
    // would otherwise hide which entry differs.
    EXPECT_EQ(name.profile, expected.first) << "index " << i;
    EXPECT_EQ(name.level, expected.second) << "index " << i;
  }
}

// 256 is the first value past the table. With no fallback given, both halves of the pair are
// filled with "error", not just one.
TEST(Mpeg4ProfileLevelNames, OutsideTheCheckedRangeGivesError) {
  const ProfileLevelName name = NameOf(0, 255, 256, Mpeg4ProfileLevelNames);
  EXPECT_EQ(name.profile, "error");
  EXPECT_EQ(name.level, "error");
}

}  // namespace
