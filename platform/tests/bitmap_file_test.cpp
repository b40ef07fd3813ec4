// The bitmap writer against the layout a BMP reader expects, and its
// all-or-nothing file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gui/bitmap_file.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, so 36 00 00 00 reads as 54; the top byte is made unsigned before the shift to
// stay clear of the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(BitmapFile, WritesHeaderAndRowsBottomUp) {
  test_support::TempDir dir;
  constexpr int w = 720, h = 576, pitch = w * 4 + 16;  // a pitch wider than the row is not written
  std::vector<uint8_t> bits(size_t{pitch} * h);
  // The pattern changes from row to row: row 0 starts with 0 and row 575 with 189 (1725 mod 256),
  // so rows stored in the wrong order show up.
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < pitch; ++i) bits[static_cast<size_t>(r) * pitch + i] = static_cast<uint8_t>(r * 3 + i);
  const std::string path = dir.File("shot.bmp");
  ASSERT_EQ(WriteBitmapFile(path, bits.data(), pitch, w, h), S_OK);
  const auto file = ReadAll(path);
  // 720 * 576 pixels of 4 bytes make 1658880, after 54 bytes of headers; padding from the pitch
  // would make the file longer.
  ASSERT_EQ(file.size(), 54u + 1658880u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Le32(file, 2), file.size());
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 18), uint32_t{w});
  EXPECT_EQ(Le32(file, 22), uint32_t{h});
  EXPECT_EQ(file[26] | file[27] << 8, 1);
  EXPECT_EQ(file[28] | file[29] << 8, 32);
  EXPECT_EQ(Le32(file, 30), 0u);
  // Visits only stored rows 0 and 575, which must match source rows 575 and 0.
  for (int stored = 0; stored < h; stored += h - 1) {
    const int row = h - 1 - stored;
    for (int x = 0; x < w; ++x) {
      const uint8_t* pixel = &file[54 + size_t(stored * w + x) * 4];
      const uint8_t* source = &bits[size_t(row) * pitch + size_t(x) * 4];
      ASSERT_TRUE(std::equal(pixel, pixel + 3, source)) << "stored row " << stored << ", pixel " << x;
      // Opaque, whatever the picture had there.
      ASSERT_EQ(pixel[3], 0xFF) << "stored row " << stored << ", pixel " << x;
    }
  }
}

TEST(BitmapFile, UnwritablePathFailsAndLeavesNoFile) {
  test_support::TempDir dir;
  std::vector<uint8_t> bits(8 * 8 * 4, 0x7F);
  const std::string path = dir.File("missing-folder/shot.bmp");
  EXPECT_EQ(WriteBitmapFile(path, bits.data(), 32, 8, 8), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Neither the missing folder nor a temporary file may be left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(BitmapFile, FailureKeepsTheFileAlreadyThere) {
  test_support::TempDir dir;
  const std::string path = dir.File("shot.bmp");
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the writer runs.
  std::ofstream(path) << "old";
  std::vector<uint8_t> bits(16, 0);
  // Width 0 makes the call fail; the three bytes already in the file must survive it.
  EXPECT_EQ(WriteBitmapFile(path, bits.data(), 4, 0, 4), E_INVALIDARG);
  EXPECT_EQ(ReadAll(path).size(), 3u);
}

}  // namespace
