/*
 * Does the viewer's arithmetic, text formatting and searching without any window, keeping no state
 * between calls. A page passes from ReadPageBytes, which may return fewer bytes than asked, to
 * FormatPage, which leaves the missing cells empty. HitCell and FrameOf share one cell numbering,
 * row times 16 plus column.
 */
#include "analyser/shell/hex_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "analyser/shell/numeric_input.h"

namespace hex_page {

int64_t ClampPosition(int64_t position, int64_t fileSize) {
  // The lower limit must come second: a file of 100 bytes gives -92 here, which then becomes 0.
  if (position >= fileSize - kPageBytes) position = fileSize - kPageBytes;
  return position < 0 ? 0 : position;
}

int ScrollPosition(int64_t position, int64_t fileSize) {
  if (fileSize <= 0 || position <= 0) return 0;
  // Multiplying before dividing keeps the precision, and 128 bits keep the product of a huge
  // position from overflowing.
  const auto permille = static_cast<unsigned __int128>(position) * kScrollRange / static_cast<uint64_t>(fileSize);
  return static_cast<int>(std::min<unsigned __int128>(permille, kScrollRange));
}

int64_t ThumbPosition(int thumb, int64_t fileSize) {
  if (fileSize <= 0 || thumb <= 0) return 0;
  return static_cast<int64_t>(static_cast<__int128>(std::min(thumb, kScrollRange)) * fileSize / kScrollRange);
}

std::string RowLabel(int64_t offset) { return fmt::format("0x{:08X} : ", static_cast<uint64_t>(offset)); }

std::string ByteText(uint8_t value) { return fmt::format("{:02X}", value); }

std::string CellCaption(int64_t offset, uint8_t value) {
  return fmt::format("Hex Viewer: Current Position - 0x{:08X}  ({} - {:08b})", static_cast<uint64_t>(offset), value,
                     value);
}

std::vector<uint8_t> ReadPageBytes(CHexFile& file, int64_t position) {
  std::vector<uint8_t> bytes(kPageBytes);
  size_t read = 0;
  if (!file.Seek(position) || FAILED(file.Read(bytes.data(), bytes.size(), &read))) read = 0;
  bytes.resize(read);
  return bytes;
}

PageText FormatPage(int64_t position, const std::vector<uint8_t>& bytes) {
  PageText page;
  for (int r = 0; r < kRows; ++r) {
    PageRow& row = page[static_cast<size_t>(r)];
    row.label = RowLabel(position + r * kRowBytes);
    for (int k = 0; k < kRowBytes; ++k) {
      const size_t at = static_cast<size_t>(r * kRowBytes + k);
      if (at < bytes.size()) row.bytes[static_cast<size_t>(k)] = ByteText(bytes[at]);
    }
  }
  return page;
}

// The first group's cells end at x 310 and the second's begin at 320, so the strip around the
// separator belongs to no byte.
int HitCell(int x, int y) {
  for (int r = 0; r < kRows; ++r) {
    const int top = r * kRowHeight + kTextTop;
    if (y < top || y >= top + kRowHeight) continue;
    for (int k = 0; k < kRowBytes; ++k)
      if (x >= ColumnX(k) && x < ColumnX(k) + kCellWidth) return r * kRowBytes + k;
  }
  return -1;
}

CellFrame FrameOf(int cell) {
  const int r = cell / kRowBytes;
  // The frame starts 3 pixels left of the text to leave a margin; HitCell's area is not shifted
  // with it.
  const int left = ColumnX(cell % kRowBytes) - 3;
  const int top = r * kRowHeight + kTextTop;
  return {left, top, left + kCellWidth, top + kRowHeight};
}

std::optional<std::vector<uint8_t>> ParseBytePattern(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  // Dropped before the digits are checked, so "ABX" is the byte AB and not an error.
  if (digits.size() % 2) digits.pop_back();
  std::vector<uint8_t> pattern;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = ParseHexDigit(digits[i]);
    const int low = ParseHexDigit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    pattern.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return pattern;
}

FindResult FindBytes(CHexFile& file, int64_t start, const std::vector<uint8_t>& pattern, size_t chunk) {
  const size_t m = pattern.size();
  if (m == 0 || start < 0) return {FindResult::kComplete};
  // A chunk holds the pattern at least twice over, so every chunk moves the
  // search on by more than the pattern's length: it always ends.
  chunk = std::max(chunk, 2 * m);
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    size_t n = 0;
    file.Seek(start);
    if (FAILED(file.Read(buffer.data(), chunk, &n))) return {FindResult::kFailed};
    for (size_t i = 0; i + m <= n; ++i) {
      // The length stops at the last offset where the whole pattern still fits, so the memcmp
      // below stays within the n bytes read.
      const void* first = std::memchr(buffer.data() + i, pattern[0], n - m + 1 - i);
      if (!first) break;
      i = static_cast<size_t>(static_cast<const uint8_t*>(first) - buffer.data());
      if (std::memcmp(buffer.data() + i, pattern.data(), m) == 0)
        return {FindResult::kFound, start + static_cast<int64_t>(i)};
    }
    // A short read means the end of the file. After a full one the last m - 1 bytes are read
    // again: with 100000 bytes and a pattern of 4, the start moves on by 99997.
    if (n < chunk) return {FindResult::kComplete};
    // The next chunk starts at the first offset not yet tested.
    start += static_cast<int64_t>(n - m + 1);
  }
}

}  // namespace hex_page
