// The shared VLC tables: each one a prefix-free code with the standard's
// number of words, every word decoding to its value, and their lifetime
// across decoder cores.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/vlc_tables.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

struct TableCase {
  const char* name;
  const VlcCodeText* codes;
  int bits;
  int count;
  bool complete;  // Kraft sum exactly 1
};

std::vector<TableCase> Cases() {
  std::vector<TableCase> cases = {
      {"TcoefIntra", VlcTcoefCodes, 12, 103, false},   {"RvlcIntra", VlcRvlcIntraCodes, 15, 170, false},
      {"RvlcInter", VlcRvlcInterCodes, 15, 170, false}, {"Mvd", VlcMvdCodes, 13, 65, false},
      {"McbpcI", VlcMcbpcICodes, 9, 9, false},          {"McbpcP", VlcMcbpcPCodes, 9, 21, false},
      {"Cbpy4", VlcCbpy4Codes, 6, 16, false},           {"Cbpy1", VlcCbpy1Codes, 2, 2, false},
      {"Cbpy2", VlcCbpy2Codes, 4, 4, false},            {"Cbpy3", VlcCbpy3Codes, 6, 8, false},
      {"DcSizeLum", VlcDcSizeLumCodes, 11, 13, false},  {"DcSizeChrom", VlcDcSizeChromCodes, 12, 13, false},
      {"MbTypeB", VlcMbTypeBCodes, 4, 4, false},        {"DmvLength", VlcDmvLengthCodes, 12, 15, false},
      {"MvdsShape", VlcMvdsShapeCodes, 17, 17, false},  {"MvdsShapeY", VlcMvdsShapeYCodes, 16, 16, false},
      {"Uui", VlcUuiCodes, 2, 2, false},                {"Bci", VlcBciCodes, 2, 2, false},
      {"IntraMode", VlcIntraModeCodes, 2, 3, true},
  };
  static const char* const bab[7] = {"BabType0", "BabType1", "BabType2", "BabType3", "BabType4", "BabType5",
                                     "BabType6"};
  for (int i = 0; i < 7; ++i) cases.push_back({bab[i], VlcBabTypeCodes[i], kBabTypeWidths[i], 7, false});
  return cases;
}

class VlcTableCheck : public testing::TestWithParam<TableCase> {};

TEST_P(VlcTableCheck, IsPrefixFreeWithTheStandardWordCountAndKraftSum) {
  const TableCase& c = GetParam();
  std::vector<std::string> words;
  for (const VlcCodeText* t = c.codes; t->text; ++t) words.push_back(t->text);
  EXPECT_EQ(static_cast<int>(words.size()), c.count);
  double kraft = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    kraft += std::ldexp(1.0, -static_cast<int>(words[i].size()));
    for (size_t j = 0; j < words.size(); ++j)
      if (i != j) {
        EXPECT_NE(words[j].rfind(words[i], 0), 0u) << words[i] << " is a prefix of " << words[j];
      }
  }
  EXPECT_LE(kraft, 1.0);
  if (c.complete) {
    EXPECT_EQ(kraft, 1.0);
  }
}

TEST_P(VlcTableCheck, EveryWordDecodesToItsValueAndConsumesItsLength) {
  const TableCase& c = GetParam();
  VlcTable table;
  ASSERT_TRUE(BuildVlcTable(table, c.codes, c.bits));
  for (const VlcCodeText* t = c.codes; t->text; ++t) {
    // The word, then ones: the lookup must not depend on what follows.
    uint8_t bytes[8];
    std::memset(bytes, 0xFF, sizeof bytes);
    const size_t n = std::strlen(t->text);
    for (size_t i = 0; i < n; ++i)
      if (t->text[i] == '0') bytes[i / 8] &= static_cast<uint8_t>(~(0x80 >> (i % 8)));
    CoreBitReader reader;
    reader.Bind(bytes, sizeof bytes);
    int32_t error = 0;
    EXPECT_EQ(DecodeVlc(reader, table, error), t->value & 0xFF) << t->text;
    EXPECT_EQ(reader.BitPosition(), static_cast<int64_t>(n)) << t->text;
    EXPECT_EQ(error, 0);
  }
}

// Every entry of the lookup: the word its index begins with, or none.
TEST_P(VlcTableCheck, EveryEntryHoldsTheWordItsIndexBeginsWith) {
  const TableCase& c = GetParam();
  VlcTable table;
  ASSERT_TRUE(BuildVlcTable(table, c.codes, c.bits));
  ASSERT_EQ(table.entries.size(), size_t{1} << c.bits);
  for (size_t index = 0; index < table.entries.size(); ++index) {
    int value = kNoVlcCode, length = 0;
    for (const VlcCodeText* t = c.codes; t->text; ++t) {
      const int n = static_cast<int>(std::strlen(t->text));
      bool begins = true;
      for (int i = 0; i < n && begins; ++i) begins = ((index >> (c.bits - 1 - i)) & 1) == size_t(t->text[i] - '0');
      if (begins) {
        value = t->value & 0xFF;
        length = n;
      }
    }
    ASSERT_EQ(table.entries[index].value, value) << index;
    ASSERT_EQ(table.entries[index].length, length) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, VlcTableCheck, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VlcDecode, ABitPatternWithoutAWordReturns255ConsumesNothingAndSetsTheError) {
  VlcTable table;
  ASSERT_TRUE(BuildVlcTable(table, VlcTcoefCodes, 12));
  const uint8_t zeros[4] = {0, 0, 0, 0};
  CoreBitReader reader;
  reader.Bind(zeros, sizeof zeros);
  int32_t error = 0;
  EXPECT_EQ(DecodeVlc(reader, table, error), 255);
  EXPECT_EQ(reader.BitPosition(), 0);
  EXPECT_EQ(error, 1);
}

TEST(VlcBuild, RefusesAWordLongerThanTheLookupWidth) {
  const VlcCodeText codes[] = {{1, "0001"}, {0, nullptr}};
  VlcTable table;
  EXPECT_FALSE(BuildVlcTable(table, codes, 3));
}

// The three run-level tables: every TCOEF word with the sign bit after it
// looks up to its event of the table's kind, the level signed by that bit
// and the bits taken counting it (the escape to its own bits), whatever
// bits follow; bits that begin no word look up to skip 0.
struct RunLevelCase {
  const char* name;
  const CoefficientEvent* events;
  const RunLevelTable SharedVlcTables::*table;
};

class RunLevelTableCheck : public testing::TestWithParam<RunLevelCase> {};

// `text` at the top of 64 bits, then `sign` in the bit after it and `fill`
// (0 or 1) in every bit after that.
uint64_t WordThen(const char* text, int sign, int fill) {
  const size_t n = std::strlen(text);
  uint64_t bits = fill ? ~uint64_t{0} >> (n + 1) : 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] == '1') bits |= uint64_t{1} << (63 - i);
  if (sign) bits |= uint64_t{1} << (63 - n);
  return bits;
}

TEST_P(RunLevelTableCheck, EveryWordLooksUpToItsSignedEventWhateverFollows) {
  HeaderParser core;
  ASSERT_NE(core.tables, nullptr);
  const RunLevelTable& table = core.tables->*GetParam().table;
  for (const VlcCodeText* t = VlcTcoefCodes; t->text; ++t)
    for (int sign : {0, 1})
      for (int fill : {0, 1}) {
        const uint64_t ahead = WordThen(t->text, sign, fill);
        const RunLevelEntry& e = table.Lookup(ahead);
        const size_t length = std::strlen(t->text);
        if (t->value == kTcoefEscape) {
          EXPECT_EQ(e.skip, length) << t->text;
          EXPECT_EQ(e.level, 0) << t->text;
          continue;
        }
        const CoefficientEvent& want = GetParam().events[t->value];
        EXPECT_EQ(e.skip, length + 1) << t->text;
        EXPECT_EQ(e.advance, want.run + 1 + (want.last ? RunLevelEntry::kLastAdvance : 0)) << t->text;
        EXPECT_EQ(e.Run(), want.run) << t->text;
        EXPECT_EQ(e.level, sign ? -want.level : want.level) << t->text << " sign " << sign;
        EXPECT_EQ(e.last, want.last) << t->text;
        // A word short enough for the primary table is resolved there.
        if (length < RunLevelTable::kPrimaryBits) {
          EXPECT_EQ(&table.Primary(ahead), &e) << t->text;
        }
      }
  // Twelve zeros begin no word; neither do eleven zeros and a one.
  EXPECT_EQ(table.Lookup(0).skip, 0);
  EXPECT_EQ(table.Lookup(0).level, 0);
  EXPECT_EQ(table.Lookup(WordThen("000000000001", 0, 0)).skip, 0);
  EXPECT_EQ(table.Lookup(WordThen("000000000001", 1, 1)).level, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RunLevelTableCheck,
    testing::Values(RunLevelCase{"Intra", TcoefIntraEvents, &SharedVlcTables::intraRunLevels},
                    RunLevelCase{"Inter", TcoefInterEvents, &SharedVlcTables::interRunLevels},
                    RunLevelCase{"AdvancedIntra", TcoefAdvancedIntraEvents, &SharedVlcTables::advancedIntraRunLevels}),
    [](const auto& info) { return std::string(info.param.name); });

// Code lists a run-level table cannot hold (value 9 is the escape).
struct RunLevelRefusal {
  const char* name;
  VlcCodeText codes[3];
};

class RunLevelBuildRefusal : public testing::TestWithParam<RunLevelRefusal> {};

TEST_P(RunLevelBuildRefusal, IsRefused) {
  // Events 0-2 are fine; 3 has level 0, 4 a level above kMaxLevel, 5 a
  // run past the block.
  const CoefficientEvent events[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, RunLevelTable::kMaxLevel}, {0, 2, 0},
                                     {0, 0, RunLevelTable::kMaxLevel + 1}, {0, 64, 1}};
  RunLevelTable table;
  EXPECT_FALSE(table.Build(GetParam().codes, events, 9));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RunLevelBuildRefusal,
    testing::Values(RunLevelRefusal{"WordOfThirteenBits", {{0, "0000000000001"}, {0, nullptr}}},
                    RunLevelRefusal{"WordNotOfBits", {{0, "0120"}, {0, nullptr}}},
                    RunLevelRefusal{"EmptyWord", {{0, ""}, {0, nullptr}}},
                    RunLevelRefusal{"ShortWordBeginsAnother", {{0, "11"}, {1, "110"}, {0, nullptr}}},
                    RunLevelRefusal{"LongWordBeginsAnother", {{0, "0000000001"}, {1, "00000000011"}, {0, nullptr}}},
                    RunLevelRefusal{"ShortWordBeginsALongOne", {{0, "00001"}, {1, "000010000001"}, {0, nullptr}}},
                    RunLevelRefusal{"EscapeBeginsAWord", {{9, "0000011"}, {0, "00000110"}, {0, nullptr}}},
                    RunLevelRefusal{"LevelZero", {{3, "1"}, {0, nullptr}}},
                    RunLevelRefusal{"LevelAboveTheLargest", {{4, "1"}, {0, nullptr}}},
                    RunLevelRefusal{"RunPastTheBlock", {{5, "1"}, {0, nullptr}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunLevelBuild, HoldsTheLongestWordsTheLargestLevelAndTheLongestRun) {
  const CoefficientEvent events[] = {{0, 0, 1}, {1, 5, RunLevelTable::kMaxLevel}, {1, 63, 1}};
  const VlcCodeText codes[] = {{0, "1"}, {1, "000000000001"}, {9, "0000011"}, {2, "01"}, {0, nullptr}};
  RunLevelTable table;
  ASSERT_TRUE(table.Build(codes, events, 9));
  const RunLevelEntry& e = table.Lookup(uint64_t{0x0018} << 48);  // 000000000001 then sign 1
  EXPECT_EQ(e.skip, 13);
  EXPECT_EQ(e.advance, 6 + RunLevelEntry::kLastAdvance);
  EXPECT_EQ(e.Run(), 5);
  EXPECT_EQ(e.last, 1);
  EXPECT_EQ(e.level, -RunLevelTable::kMaxLevel);
  // The last code with the longest run: its advance still fits its byte.
  const RunLevelEntry& longest = table.Lookup(uint64_t{0x4} << 60);  // 01 then sign 0
  EXPECT_EQ(longest.advance, 64 + RunLevelEntry::kLastAdvance);
  EXPECT_EQ(longest.Run(), 63);
  EXPECT_EQ(longest.level, 1);
}

TEST(EscapeLimits, AreDerivedFromTheEventsWithTheRunOffsetOneAboveTheLongestRun) {
  const SharedVlcTables* t = nullptr;
  HeaderParser core;
  t = core.tables;
  ASSERT_NE(t, nullptr);
  // Intra: (last 0, run 0) codes levels up to 27; level 1 runs up to 14.
  EXPECT_EQ(t->intraLimits.lmax[0][0], 27);
  EXPECT_EQ(t->intraLimits.runOffset[0][1], 15);
  // Inter: (last 0, run 0) up to 12; level 1 runs up to 26.
  EXPECT_EQ(t->interLimits.lmax[0][0], 12);
  EXPECT_EQ(t->interLimits.runOffset[0][1], 27);
  EXPECT_EQ(t->interLimits.lmax[1][0], 3);
}

TEST(GlobalTables, AreBuiltOnceForTwoCoresFreedWithTheLastAndRebuiltForTheNext) {
  const int before = GlobalTablesBuildCount();
  {
    HeaderParser a;
    HeaderParser b;
    EXPECT_EQ(a.tables, b.tables);
    EXPECT_NE(GlobalTables(), nullptr);
    EXPECT_EQ(GlobalTablesBuildCount(), before + 1);
  }
  EXPECT_EQ(GlobalTables(), nullptr);
  HeaderParser c;
  EXPECT_NE(c.tables, nullptr);
  EXPECT_EQ(GlobalTablesBuildCount(), before + 2);
}

}  // namespace
}  // namespace mpeg4dec_test
