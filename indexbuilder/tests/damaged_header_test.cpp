// One damaged picture header in a real stream: only that header is passed
// over, every picture around it keeps its entry (type, offset and display
// order), and the finished run says the stream was damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/tests/index_run.h"
#include "tests/support/test_data.h"

namespace {

// The offset of the n-th (from 0) start code 00 00 01 `code`.
size_t NthStartCode(const std::vector<uint8_t>& bytes, uint8_t code, int n) {
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code && n-- == 0) return i;
  return bytes.size();
}

// An MPEG-2 picture header of coding type 4 (D), temporal reference 0.
const std::vector<uint8_t> kDPictureHeader = {0, 0, 1, 0, 0x00, 0x27, 0xFF, 0xF8};

TEST(DamagedHeader, AnInsertedMpeg2PictureHeaderIsPassedOverAlone) {
  const std::vector<uint8_t> whole = test_support::ReadTestData("ves_mpeg2.m2v");
  // Inside the first group, before its sixth picture.
  const size_t at = NthStartCode(whole, 0x00, 5);
  ASSERT_LT(at, whole.size());
  std::vector<uint8_t> damaged = whole;
  damaged.insert(damaged.begin() + static_cast<ptrdiff_t>(at), kDPictureHeader.begin(), kDPictureHeader.end());

  const index_test::IndexedBytes full = index_test::IndexBytes(whole, ".m2v");
  const index_test::IndexedBytes index = index_test::IndexBytes(damaged, ".m2v");
  ASSERT_EQ(full.status, S_OK);
  EXPECT_EQ(index.status, S_INDEX_DAMAGED_STREAM);
  ASSERT_EQ(index.mix.entries.size(), full.mix.entries.size());
  for (size_t i = 0; i < full.mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& before = full.mix.entries[i];
    const int64_t moved = before.offset >= static_cast<int64_t>(at) ? 8 : 0;
    EXPECT_EQ(index.mix.entries[i].offset, before.offset + moved) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(index.mix.entries[i]), index_test::TypeText(before)) << "entry " << i;
    EXPECT_EQ(index.mix.entries[i].number, before.number) << "entry " << i;
    EXPECT_EQ(index.mix.entries[i].time, before.time) << "entry " << i;
  }
}

TEST(DamagedHeader, AnMpeg4VopDamagedIntoASpriteVopLosesOnlyItself) {
  const std::vector<uint8_t> whole = test_support::ReadTestData("es_mpeg4.m4v");
  // The fifth VOP, inside the first group: its coding type bits become 11
  // (sprite), which a layer without sprites does not code.
  const size_t at = NthStartCode(whole, 0xB6, 4);
  ASSERT_LT(at + 4, whole.size());
  std::vector<uint8_t> damaged = whole;
  damaged[at + 4] |= 0xC0;

  const index_test::IndexedBytes full = index_test::IndexBytes(whole, ".m4v");
  const index_test::IndexedBytes index = index_test::IndexBytes(damaged, ".m4v");
  ASSERT_EQ(full.status, S_OK);
  EXPECT_EQ(index.status, S_INDEX_DAMAGED_STREAM);
  std::vector<MpegMIX::MIX_INDEX_ENTRY> kept;
  for (const MpegMIX::MIX_INDEX_ENTRY& e : full.mix.entries)
    if (e.offset != static_cast<int64_t>(at)) kept.push_back(e);
  ASSERT_EQ(kept.size() + 1, full.mix.entries.size());
  const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries = index.mix.entries;
  ASSERT_EQ(entries.size(), kept.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].offset, kept[i].offset) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(entries[i]), index_test::TypeText(kept[i])) << "entry " << i;
    EXPECT_EQ(entries[i].time, kept[i].time) << "entry " << i;
  }
  // Display numbers close up over the lost picture, in the same order.
  std::vector<int32_t> numbers;
  for (const MpegMIX::MIX_INDEX_ENTRY& e : entries) numbers.push_back(e.number);
  std::vector<int32_t> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], static_cast<int32_t>(i));
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      EXPECT_EQ(entries[i].number < entries[j].number, kept[i].number < kept[j].number) << i << ", " << j;
}

}  // namespace
