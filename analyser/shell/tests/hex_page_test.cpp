// The HEX viewer's page, limits, texts and byte search, without a window.

#include "analyser/shell/hex_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace hex_page;

// The name is the same on each call, so a second call with the same directory replaces the earlier
// contents. The temporary stream closes before the path is returned, so the caller can open the
// file at once.
std::string WriteFile(const test_support::TempDir& dir, const std::vector<uint8_t>& bytes) {
  const std::string path = dir.File("bytes.bin");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Byte i of the file is i mod 256.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

struct ClampCase {
  const char* name;
  int64_t position, fileSize, shown;
};

class ClampTest : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, ShowsAWholePageWhereverTheFileAllows) {
  EXPECT_EQ(ClampPosition(GetParam().position, GetParam().fileSize), GetParam().shown);
}

// The last page of 1000 bytes starts at 1000 - 192 = 808, and any later position falls back to it.
// A file shorter than a page gives 0, not a negative start. INT64_MAX would overflow if the page
// size were added to the position before comparing.
INSTANTIATE_TEST_SUITE_P(
    Table, ClampTest,
    testing::Values(ClampCase{"Start", 0, 1000, 0}, ClampCase{"Inside", 500, 1000, 500},
                    ClampCase{"LastPage", 808, 1000, 808}, ClampCase{"InsideTheLastPage", 809, 1000, 808},
                    ClampCase{"BeyondTheEnd", 5000, 1000, 808}, ClampCase{"Negative", -5, 1000, 0},
                    ClampCase{"NoBytePosition", INT64_MAX, 1000, 808},
                    ClampCase{"ShortFileAlwaysFromZero", 50, 100, 0}, ClampCase{"EmptyFile", 7, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexScrollBar, PerMilleOfTheFileIn64Bits) {
  EXPECT_EQ(ScrollPosition(0, 1000), 0);
  EXPECT_EQ(ScrollPosition(808, 1000), 808);
  EXPECT_EQ(ScrollPosition(5, 0), 0) << "an empty file";
  // Multiplying 2^61 by 1000 does not fit in 64 bits, and a double is exact only up to 2^53, so
  // neither simple way of scaling passes these checks.
  const int64_t huge = int64_t{1} << 62;
  EXPECT_EQ(ScrollPosition(huge / 2, huge), 500) << "no overflow past 2^53 bytes";
  // The reverse mapping, from thousandths back to a byte offset. A thumb at 1000 gives the file
  // size itself; bringing that back to a page start is left to ClampPosition.
  EXPECT_EQ(ThumbPosition(500, 1000), 500);
  EXPECT_EQ(ThumbPosition(1000, huge), huge);
  EXPECT_EQ(ThumbPosition(3, 0), 0);
}

TEST(HexTexts, OffsetsKeepAllTheirDigitsAndTheCaptionReadsTheByteOut) {
  EXPECT_EQ(RowLabel(0), "0x00000000 : ");
  EXPECT_EQ(RowLabel(0xBC), "0x000000BC : ");
  // Eight digits are a minimum and not a fixed width: this offset needs nine and keeps them.
  EXPECT_EQ(RowLabel(0x123456789), "0x123456789 : ") << "past 4 GiB the offset is not cut";
  EXPECT_EQ(ByteText(0x0A), "0A");
  EXPECT_EQ(CellCaption(0x10, 0x47), "Hex Viewer: Current Position - 0x00000010  (71 - 01000111)");
  EXPECT_EQ(CellCaption(0x100000000, 5), "Hex Viewer: Current Position - 0x100000000  (5 - 00000101)");
}

TEST(HexPageText, LabelsEveryRowAndFormatsEachByte) {
  test_support::TempDir dir;
  CHexFile file;
  ASSERT_EQ(file.Open(WriteFile(dir, Counting(300))), S_OK);
  const int64_t last = ClampPosition(1000, file.Size());
  // 300 - 192 = 108, or 0x6C, which is the first label and, as byte i equals i, also the first
  // byte.
  ASSERT_EQ(last, 108);
  const PageText page = FormatPage(last, ReadPageBytes(file, last));
  EXPECT_EQ(page[0].label, "0x0000006C : ");
  EXPECT_EQ(page[0].bytes[0], "6C");
  EXPECT_EQ(page[0].bytes[15], "7B");
  // Row 11 starts at 108 + 11 * 16 = 284, or 0x11C. Its byte is 284 - 256 = 28, or 1C, and the
  // file's last byte, 299, shows as 2B.
  EXPECT_EQ(page[11].label, "0x0000011C : ");
  EXPECT_EQ(page[11].bytes[0], "1C");
  EXPECT_EQ(page[11].bytes[15], "2B") << "the last byte of the file ends the last page";
}

TEST(HexPageText, AFileShorterThanAPageLeavesEmptyCells) {
  test_support::TempDir dir;
  CHexFile file;
  ASSERT_EQ(file.Open(WriteFile(dir, Counting(100))), S_OK);
  // 64 is held at 0, since 100 bytes do not fill a page. Row 6 starts at 96, so the last byte, 99
  // or 0x63, is in column 3 and the cells after it are empty.
  const PageText page = FormatPage(0, ReadPageBytes(file, ClampPosition(64, file.Size())));
  EXPECT_EQ(page[6].label, "0x00000060 : ");
  EXPECT_EQ(page[6].bytes[3], "63");
  EXPECT_EQ(page[6].bytes[4], "");
  EXPECT_EQ(page[11].label, "0x000000B0 : ") << "rows without bytes keep their offsets";
  EXPECT_EQ(page[11].bytes[0], "");

  // A file that was never opened gives an empty page instead of an error.
  CHexFile closed;
  EXPECT_TRUE(ReadPageBytes(closed, 0).empty());
}

TEST(HexPageText, TransportStreamPacketsStartWithTheirSyncByteWhereThePageSays) {
  CHexFile file;
  ASSERT_EQ(file.Open(test_support::TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  const std::vector<uint8_t> bytes = ReadPageBytes(file, 0);
  ASSERT_EQ(bytes.size(), 192u);
  const PageText page = FormatPage(0, bytes);
  // Packets are 188 bytes: the second starts in the last row, at column 12.
  EXPECT_EQ(page[0].bytes[0], "47");
  EXPECT_EQ(page[11].label, "0x000000B0 : ");
  EXPECT_EQ(page[11].bytes[12], "47");
  // Goes from a point back to a cell, which ties the drawing positions to hit testing: row 11,
  // column 12 is 11 * 16 + 12 = 188. The page starts at 0, so the cell is also the file offset.
  const int cell = HitCell(ColumnX(12) + 5, 11 * kRowHeight + kTextTop + 5);
  ASSERT_EQ(cell, 188);
  EXPECT_EQ(CellCaption(cell, bytes[static_cast<size_t>(cell)]),
            "Hex Viewer: Current Position - 0x000000BC  (71 - 01000111)");
}

struct HitCase {
  const char* name;
  int x, y, cell;
};

class HitCellTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitCellTest, FindsTheByteUnderThePoint) {
  EXPECT_EQ(HitCell(GetParam().x, GetParam().y), GetParam().cell);
}

// Cells are 25 by 16 pixels, starting at (110, 7), with eight columns to a group. The first group
// ends at x = 309 and the second starts at 320, so 312 hits nothing. The last cell's far corner is
// (519, 198), which is 11 * 16 + 15 = 191. -1 stands for no cell.
INSTANTIATE_TEST_SUITE_P(
    Table, HitCellTest,
    testing::Values(HitCase{"FirstCellTopLeft", 110, 7, 0}, HitCase{"FirstCellBottomRight", 134, 22, 0},
                    HitCase{"NextColumn", 135, 7, 1}, HitCase{"LeftOfTheBytes", 109, 7, -1},
                    HitCase{"AboveTheRows", 110, 6, -1}, HitCase{"GapBetweenTheGroups", 312, 7, -1},
                    HitCase{"SecondGroup", 320, 7, 8}, HitCase{"NextRow", 110, 23, 16},
                    HitCase{"LastCell", 320 + 25 * 7 + 24, 16 * 11 + 7 + 15, 191},
                    HitCase{"BelowTheRows", 110, 16 * 12 + 7, -1}, HitCase{"NoPointer", -1, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame has the size of a cell but is moved 3 pixels left: cell 0 is hit from x = 110 and
// framed from 107. Right and bottom are exclusive, 107 + 25 and 7 + 16. Cell 191 is the last
// column of row 11, at 320 + 7 * 25 - 3 = 492.
TEST(HexCellFrame, SitsThreePixelsLeftOfTheCellText) {
  const CellFrame first = FrameOf(0);
  EXPECT_EQ(first.left, 107);
  EXPECT_EQ(first.top, 7);
  EXPECT_EQ(first.right, 132);
  EXPECT_EQ(first.bottom, 23);
  EXPECT_EQ(FrameOf(8).left, 317);
  EXPECT_EQ(FrameOf(191).left, 492);
  EXPECT_EQ(FrameOf(191).top, 183);
}

struct PatternCase {
  const char* name;
  const char* text;
  // nullopt means the text is refused; an empty vector means it is accepted but holds no complete
  // byte.
  std::optional<std::vector<uint8_t>> bytes;
};

class BytePatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(BytePatternTest, PairsOfDigitsMakeTheBytes) { EXPECT_EQ(ParseBytePattern(GetParam().text), GetParam().bytes); }

using Bytes = std::vector<uint8_t>;
// Blanks are dropped before pairing, so the separate digits 1 1 join into 0x11. Only complete
// pairs are checked: G in 4G is refused, while Z in 47Z is the odd last character and is dropped
// unread.
INSTANTIATE_TEST_SUITE_P(
    Table, BytePatternTest,
    testing::Values(PatternCase{"XCountsAsZero", "0x1F", Bytes{0x00, 0x1F}},
                    PatternCase{"BlanksAreSkipped", "47 40 1 1", Bytes{0x47, 0x40, 0x11}},
                    PatternCase{"OddLastDigitIsDropped", "474", Bytes{0x47}},
                    PatternCase{"OneDigitIsNothing", "4", Bytes{}}, PatternCase{"Empty", "", Bytes{}},
                    PatternCase{"OnlyBlanks", "   ", Bytes{}},
                    PatternCase{"LetterBeyondFIsRefused", "4G", std::nullopt},
                    PatternCase{"DroppedDigitIsNotChecked", "47Z", Bytes{0x47}}),
    [](const auto& info) { return std::string(info.param.name); });

class FindBytesTest : public testing::Test {
 protected:
  // A test may call this twice. The same path is rewritten and the same CHexFile opened again, so
  // Open must replace what it held before.
  void Write(const std::vector<uint8_t>& bytes) { ASSERT_EQ(file.Open(WriteFile(dir, bytes)), S_OK); }

  // Declared before the file, so the file object is destroyed before the directory it reads from.
  test_support::TempDir dir;
  CHexFile file;
};

TEST_F(FindBytesTest, FindsAPatternStraddlingTheFirstChunkBoundary) {
  std::vector<uint8_t> bytes(250000, 0);
  const Bytes pattern{0xDE, 0xAD, 0xBE, 0xEF};
  // The pattern covers offsets 99998 to 100001, so a chunk that ends around 100000 holds only part
  // of it and the match has to carry over into the next.
  std::copy(pattern.begin(), pattern.end(), bytes.begin() + 99998);
  Write(bytes);
  const FindResult found = FindBytes(file, 1, pattern);
  EXPECT_EQ(found.outcome, FindResult::kFound);
  EXPECT_EQ(found.offset, 99998);
  // Starts one byte after the match begins. The rest of the pattern alone must not count, and
  // kComplete says that the file was read to its end without a match.
  EXPECT_EQ(FindBytes(file, 99999, pattern).outcome, FindResult::kComplete) << "the search starts at its start";
}

TEST_F(FindBytesTest, FindsAPatternThatEndsWithTheFile) {
  std::vector<uint8_t> bytes(200000, 0);
  bytes[199998] = 0x12;
  bytes[199999] = 0x34;
  Write(bytes);
  const FindResult found = FindBytes(file, 0, {0x12, 0x34});
  EXPECT_EQ(found.outcome, FindResult::kFound);
  EXPECT_EQ(found.offset, 199998);
}

TEST_F(FindBytesTest, AgreesWithAPlainSearchForEveryChunkAndPatternLength) {
  // The seed is printed when a search fails, so that the same bytes and patterns can be produced
  // again.
  std::mt19937 random(static_cast<uint32_t>(test_support::Seed()));
  std::vector<uint8_t> bytes(600);
  // Few distinct values, so that partial matches are everywhere.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 3);
  Write(bytes);
  // The sizes run from chunks shorter than the pattern, where a match spans several reads, to
  // 1000, which takes in the whole 600-byte file at once.
  for (size_t chunk : {1u, 2u, 3u, 7u, 64u, 1000u}) {
    for (size_t m = 1; m <= 9; ++m) {
      const size_t at = random() % (bytes.size() - m);
      const Bytes pattern(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + m));
      // The start is never after the place the pattern was copied from, so a match must exist.
      // With three byte values an earlier one is likely, which is why the expected offset comes
      // from std::search and not from at.
      const int64_t start = static_cast<int64_t>(random() % (at + 1));
      const auto expected = std::search(bytes.begin() + start, bytes.end(), pattern.begin(), pattern.end());
      const FindResult found = FindBytes(file, start, pattern, chunk);
      ASSERT_EQ(found.outcome, FindResult::kFound)
          << "chunk " << chunk << " length " << m << " seed " << test_support::Seed();
      EXPECT_EQ(found.offset, expected - bytes.begin()) << "chunk " << chunk << " length " << m;
    }
  }
}

TEST_F(FindBytesTest, APatternLongerThanAChunkStillEnds) {
  std::vector<uint8_t> bytes(5000, 0);
  // 299 zeros and a final 1, searched in zeros: nearly the whole pattern matches at each place and
  // it is three chunks long. The search must still advance and end.
  Bytes pattern(300, 0);
  pattern.back() = 1;
  Write(bytes);
  EXPECT_EQ(FindBytes(file, 0, pattern, 100).outcome, FindResult::kComplete);
  bytes[4999] = 1;
  Write(bytes);
  const FindResult found = FindBytes(file, 0, pattern, 100);
  EXPECT_EQ(found.outcome, FindResult::kFound);
  // The 1 is now the file's last byte, so the only match takes up the last 300 bytes, from 4700.
  EXPECT_EQ(found.offset, 5000 - 300);
}

TEST_F(FindBytesTest, AClosedFileIsAFailedSearchNotACompleteOne) {
  // The file was never opened. kFailed keeps this apart from kComplete, which would claim that the
  // bytes were searched.
  EXPECT_EQ(FindBytes(file, 0, {1}).outcome, FindResult::kFailed);
}

}  // namespace
