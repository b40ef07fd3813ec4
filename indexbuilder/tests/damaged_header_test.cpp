// One damaged picture header in a real stream: every picture a decoder
// shows keeps its entry (type, offset and display order), a header of no
// picture is passed over alone, and the finished run says the stream was
// damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// The offset of the coding-type byte of the n-th (from 0) MPEG-2 picture
// header of `type` whose first six bytes lie in one piece of `piece` bytes
// (a transport packet's, past its header; the whole file for an elementary
// stream, piece 0).
size_t NthPictureTypeByte(const std::vector<uint8_t>& bytes, int type, int n, size_t piece) {
  for (size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0) continue;
    if (piece != 0 && (i % piece < 4 || i % piece + 6 > piece)) continue;
    if ((bytes[i + 5] >> 3 & 7) == type && n-- == 0) return i + 5;
  }
  return bytes.size();
}

struct CodingTypeCase {
  const char* name;
  const char* fixture;
  size_t packet;  // 0: an elementary stream
  int codedType;  // of the picture damaged: the second of its type (third B)
  int damagedType;
};

class DamagedCodingType : public testing::TestWithParam<CodingTypeCase> {};

// A picture whose coding type reads 0, 4 (D), 5, 6 or 7: a decoder still
// shows it, its type found from the f_codes of its coding extension (as
// ffprobe types such pictures), so its entry and every other stay as they
// were; the run says the stream was damaged.
TEST_P(DamagedCodingType, KeepsThePictureTypedByItsFCodes) {
  const CodingTypeCase& c = GetParam();
  const std::vector<uint8_t> whole = test_support::ReadTestData(c.fixture);
  const size_t at = NthPictureTypeByte(whole, c.codedType, c.codedType == 3 ? 2 : 1, c.packet);
  ASSERT_LT(at, whole.size());
  std::vector<uint8_t> damaged = whole;
  damaged[at] = static_cast<uint8_t>((damaged[at] & ~0x38) | c.damagedType << 3);
  const std::string extension = std::string(c.fixture).substr(std::string(c.fixture).rfind('.'));

  const index_test::IndexedBytes full = index_test::IndexBytes(whole, extension);
  const index_test::IndexedBytes index = index_test::IndexBytes(damaged, extension);
  ASSERT_EQ(full.status, S_OK);
  EXPECT_EQ(index.status, S_INDEX_DAMAGED_STREAM);
  ASSERT_EQ(index.mix.entries.size(), full.mix.entries.size());
  for (size_t i = 0; i < full.mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& before = full.mix.entries[i];
    const MpegMIX::MIX_INDEX_ENTRY& after = index.mix.entries[i];
    EXPECT_EQ(after.offset, before.offset) << "entry " << i;
    EXPECT_EQ(after.number, before.number) << "entry " << i;
    EXPECT_EQ(after.time, before.time) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(after), index_test::TypeText(before)) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DamagedCodingType,
    testing::Values(CodingTypeCase{"Type0", "ves_mpeg2.m2v", 0, 3, 0}, CodingTypeCase{"TypeD", "ves_mpeg2.m2v", 0, 3, 4},
                    CodingTypeCase{"Type5", "ves_mpeg2.m2v", 0, 3, 5}, CodingTypeCase{"Type6", "ves_mpeg2.m2v", 0, 3, 6},
                    CodingTypeCase{"Type7", "ves_mpeg2.m2v", 0, 3, 7},
                    CodingTypeCase{"Type0OfAGroupsI", "ves_mpeg2.m2v", 0, 1, 0},
                    CodingTypeCase{"Type0OfAP", "ves_mpeg2.m2v", 0, 2, 0},
                    CodingTypeCase{"Type5InATransportStream", "ts_mpeg2_open_gop.ts", 188, 3, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// MPEG-1 has no extension to find a damaged picture's type by: a reference
// picture typed 0 is lost to a decoder, which then shows the reference
// before it where the lost one would have been, after the B pictures that
// follow. So with the first P picture of the second group, and with the I
// picture that opens a group (the reference before is then the last P
// picture of the group before). Every entry is a picture FFmpeg shows, at
// its packet, numbered in FFmpeg's display order and at its time.
class LostMpeg1Reference : public testing::TestWithParam<const char*> {};

TEST_P(LostMpeg1Reference, LeavesTheOneBeforeShownInItsPlace) {
  const std::string name = GetParam();
  const auto frames = test_support::ReadCsv(name + ".frames.csv");
  const std::vector<std::string> types = test_support::CsvColumn(frames, "pict_type");
  const std::vector<std::string> positions = test_support::CsvColumn(frames, "pkt_pos");
  std::map<int64_t, size_t> rowOf;
  for (size_t row = 0; row < positions.size(); ++row) rowOf[std::stoll(positions[row])] = row;

  // FFmpeg's times, in display slots: nothing is shown in the moved
  // reference's own place. Its first MPEG-1 picture's stamp aside, the
  // slots count from picture 1 (slot 1).
  const std::vector<std::string> times =
      test_support::CsvColumn(test_support::ReadCsv(name + ".shown.csv"), "best_effort_timestamp");
  ASSERT_EQ(times.size(), types.size());
  const int64_t period = std::stoll(times[2]) - std::stoll(times[1]);
  ASSERT_GT(period, 0);

  const index_test::IndexedBytes index = index_test::IndexBytes(test_support::ReadTestData(name), ".m1v");
  EXPECT_EQ(index.status, S_INDEX_DAMAGED_STREAM);
  ASSERT_EQ(index.mix.entries.size(), types.size());
  for (size_t i = 0; i < index.mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& entry = index.mix.entries[i];
    ASSERT_TRUE(rowOf.count(entry.offset)) << "entry " << i;
    const size_t row = rowOf.at(entry.offset);
    EXPECT_EQ(index_test::TypeText(entry), types[row]) << "entry " << i;
    EXPECT_EQ(entry.number, static_cast<int32_t>(row)) << "entry " << i;
    // The last picture, drained at the end, has no time from FFmpeg.
    if (row == 0 || times[row].empty()) continue;
    const int64_t slot = 1 + (std::stoll(times[row]) - std::stoll(times[1])) / period;
    EXPECT_EQ(entry.time, slot * 400'000) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LostMpeg1Reference, testing::Values("ves_mpeg1_lost_p.m1v", "ves_mpeg1_lost_gop_i.m1v"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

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
