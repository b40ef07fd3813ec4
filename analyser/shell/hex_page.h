#pragma once
// The HEX viewer without its window: a page of 192 bytes (12 rows of 16, in
// two groups of 8) with the offset of each row, the page's own geometry for
// drawing and pointing, the page position's limits and scroll-bar
// arithmetic, the texts typed into "Navigate to" and "Find", and the byte
// search through the file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/shell/hex_file.h"

namespace hex_page {

constexpr int kRowBytes = 16;
constexpr int kRows = 12;
constexpr int kPageBytes = kRowBytes * kRows;

// The page's rectangle is 527 x 205 pixels; everything below is in its own
// coordinates. Row r's texts start 16r + 7 pixels down; the row label at
// x 10, the byte of column k (0-7) of the first group at 110 + 25k, of the
// second group at 320 + 25k; a separator line at x 310.
constexpr int kWidth = 527;
constexpr int kHeight = 205;
constexpr int kRowHeight = 16;
constexpr int kTextTop = 7;
constexpr int kLabelX = 10;
constexpr int kFirstGroupX = 110;
constexpr int kSecondGroupX = 320;
constexpr int kCellWidth = 25;
constexpr int kSeparatorX = 310;
constexpr int kSeparatorMargin = 10;

// The scroll bar works in per-mille of the file.
constexpr int kScrollRange = 1000;
// The byte search reads the file in chunks of this many bytes.
constexpr size_t kFindChunk = 100000;

// The page position shown for a wanted one: at most the start of the last
// full page, never negative (a file shorter than a page shows from 0).
int64_t ClampPosition(int64_t position, int64_t fileSize);
// Scroll-bar position of a page position, 0 to 1000 (0 for an empty file).
int ScrollPosition(int64_t position, int64_t fileSize);
// The page position a thumb position asks for (before clamping).
int64_t ThumbPosition(int thumb, int64_t fileSize);

// "0x" and at least eight upper-case hexadecimal digits, then " : ".
std::string RowLabel(int64_t offset);
// Two upper-case hexadecimal digits.
std::string ByteText(uint8_t value);
// The caption while pointing at the byte at `offset`:
// "Hex Viewer: Current Position - 0x00000010  (71 - 01000111)".
std::string CellCaption(int64_t offset, uint8_t value);

struct PageRow {
  std::string label;
  // Column 0-15; empty where the file has no byte.
  std::array<std::string, kRowBytes> bytes;
};
using PageText = std::array<PageRow, kRows>;
// The bytes of the page starting at `position`: fewer than a page at the end
// of the file, none when it cannot be read.
std::vector<uint8_t> ReadPageBytes(CHexFile& file, int64_t position);
// The texts of the page at `position` holding `bytes`: every row is
// labelled; the cells of missing bytes are empty.
PageText FormatPage(int64_t position, const std::vector<uint8_t>& bytes);

// X of the text of column k (0-15) of a row.
constexpr int ColumnX(int k) { return k < 8 ? kFirstGroupX + kCellWidth * k : kSecondGroupX + kCellWidth * (k - 8); }
// The byte (0-191 of the page) whose cell holds the point, -1 for none.
int HitCell(int x, int y);
struct CellFrame {
  int left, top, right, bottom;  // right and bottom exclusive
};
// The 1-pixel frame drawn around a pointed cell.
CellFrame FrameOf(int cell);

// "Find": the blanks go, an odd last character goes, each pair of
// characters is a byte (ParseHexDigit per character, so "0x1F" is 00 1F).
// nullopt when a character is no digit; empty when nothing is left.
std::optional<std::vector<uint8_t>> ParseBytePattern(std::string_view text);

struct FindResult {
  enum Outcome {
    kFound,     // at `offset`
    kComplete,  // the end of the file came without a match
    kFailed,    // the file could not be read
  } outcome;
  int64_t offset = -1;
};
// Looks for `pattern` from `start` on, reading the file in chunks of
// `chunk` bytes (or twice the pattern, when that is longer) that overlap by
// the pattern less one byte, so a match across two chunks is found.
FindResult FindBytes(CHexFile& file, int64_t start, const std::vector<uint8_t>& pattern, size_t chunk = kFindChunk);

}  // namespace hex_page
