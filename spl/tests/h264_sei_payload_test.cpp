// The SEI messages read beside the timing ones: pan-scan, user data,
// recovery point, sub-sequences, refinement and deblocking preference.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/h264/h264_hdr_sei.h"
#include "spl/tests/h264_builder.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_H264;
using spl_test::h264::MessagePayload;
using spl_test::h264::SeiBytes;

// Holds the state shared by the tests below. None of them stores a parameter set, so sets_ stays
// empty and the messages tried here have to be readable without one. sei_ is reused when a test
// parses several units.
class H264SeiPayload : public testing::Test {
 protected:
  // Parses the unit from a block of exactly its size.
  bool Parse(const std::vector<uint8_t>& unit) {
    // A heap block without spare room lets an address sanitizer report a read just one byte past
    // the unit, which a vector's unused capacity could hide.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[unit.size()]);
    std::copy(unit.begin(), unit.end(), copy.get());
    return sei_.ParseInContext(copy.get(), static_cast<uint32_t>(unit.size()), sets_);
  }

  H264ParameterSets sets_;
  H264HdrSEI sei_;
};

// Builds offsets that differ by edge, sign and index, so that a swapped edge or a lost sign shows
// up: rectangle 2 gets left -201, right 402, top -603 and bottom 804. count has to be 1 to 3, as
// the standard allows at most three rectangles and 0 would wrap pan_scan_cnt_minus1.
H264SeiPanScanRect PanScan(uint32_t count) {
  H264SeiPanScanRect p;
  p.pan_scan_rect_id = 300;
  p.pan_scan_cnt_minus1 = count - 1;
  for (uint32_t i = 0; i < count; ++i) {
    const auto k = static_cast<int32_t>(i);
    p.pan_scan_rect_left_offset[i] = -100 * k - 1;
    p.pan_scan_rect_right_offset[i] = 200 * k + 2;
    p.pan_scan_rect_top_offset[i] = -300 * k - 3;
    p.pan_scan_rect_bottom_offset[i] = 400 * k + 4;
  }
  p.pan_scan_rect_repetition_period = 16384;
  return p;
}

class H264PanScanCount : public H264SeiPayload, public testing::WithParamInterface<uint32_t> {};

TEST_P(H264PanScanCount, EveryRectangleReadsBackSigned) {
  const uint32_t count = GetParam();
  ASSERT_TRUE(Parse(SeiBytes({{SeiPanScanRect, MessagePayload(PanScan(count))}})));
  const H264SeiPanScanRect& p = sei_.pan_scan_rect;
  ASSERT_EQ(p.present, 1);
  EXPECT_EQ(p.pan_scan_rect_id, 300u);
  EXPECT_EQ(p.pan_scan_cnt_minus1, count - 1);
  for (uint32_t i = 0; i < count; ++i) {
    const auto k = static_cast<int32_t>(i);
    EXPECT_EQ(p.pan_scan_rect_left_offset[i], -100 * k - 1);
    EXPECT_EQ(p.pan_scan_rect_right_offset[i], 200 * k + 2);
    EXPECT_EQ(p.pan_scan_rect_top_offset[i], -300 * k - 3);
    EXPECT_EQ(p.pan_scan_rect_bottom_offset[i], 400 * k + 4);
  }
  EXPECT_EQ(p.pan_scan_rect_repetition_period, 16384u);
}

// One and three rectangles are the two ends of the range that pan_scan_cnt_minus1 allows, 0 and 2.
INSTANTIATE_TEST_SUITE_P(Rects, H264PanScanCount, testing::Values(1u, 3u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return "Rects" + std::to_string(info.param); });

TEST_F(H264SeiPayload, CancelledPanScanStopsAfterTheFlag) {
  H264SeiPanScanRect p = PanScan(2);
  p.pan_scan_rect_cancel_flag = 1;
  ASSERT_TRUE(Parse(SeiBytes({{SeiPanScanRect, MessagePayload(p)}})));
  EXPECT_EQ(sei_.pan_scan_rect.present, 1);
  EXPECT_EQ(sei_.pan_scan_rect.pan_scan_rect_cancel_flag, 1);
  // PanScan put -1 here in the struct that was written, so 0 shows that no offset was taken from
  // the message.
  EXPECT_EQ(sei_.pan_scan_rect.pan_scan_rect_left_offset[0], 0);
}

TEST_F(H264SeiPayload, RecoveryPointAndRefinementAndDeblockingPreferenceReadBack) {
  H264SeiRecoveryPoint rp;
  rp.recovery_frame_cnt = 1234;
  rp.broken_link_flag = 1;
  rp.changing_slice_group_idc = 2;
  H264SeiRefinementStart start;
  start.progressive_refinement_id = 77;
  start.num_refinement_steps_minus1 = 5;
  H264SeiRefinementEnd end;
  end.progressive_refinement_id = 78;
  H264SeiDeblockingPreference dp;
  dp.display_prior_to_deblocking_preferred_flag = 1;
  dp.deblocking_display_preference_repetition_period = 9;
  ASSERT_TRUE(Parse(SeiBytes({{SeiRecoveryPoint, MessagePayload(rp)},
                              {SeiRefinementStart, MessagePayload(start)},
                              {SeiRefinementEnd, MessagePayload(end)},
                              {SeiDeblockingPreference, MessagePayload(dp)}})));
  EXPECT_EQ(sei_.recovery_point.present, 1);
  EXPECT_EQ(sei_.recovery_point.recovery_frame_cnt, 1234u);
  // This unset flag lies between the frame count and broken_link_flag in the message, so 0
  // followed by 1 catches a reader that is one bit off.
  EXPECT_EQ(sei_.recovery_point.exact_match_flag, 0);
  EXPECT_EQ(sei_.recovery_point.broken_link_flag, 1);
  EXPECT_EQ(sei_.recovery_point.changing_slice_group_idc, 2);
  EXPECT_EQ(sei_.refinement_start.progressive_refinement_id, 77u);
  EXPECT_EQ(sei_.refinement_start.num_refinement_steps_minus1, 5u);
  EXPECT_EQ(sei_.refinement_end.present, 1);
  EXPECT_EQ(sei_.refinement_end.progressive_refinement_id, 78u);
  EXPECT_EQ(sei_.deblocking_preference.present, 1);
  EXPECT_EQ(sei_.deblocking_preference.display_prior_to_deblocking_preferred_flag, 1);
  EXPECT_EQ(sei_.deblocking_preference.dec_frame_buffering_constraint_flag, 0);
  EXPECT_EQ(sei_.deblocking_preference.deblocking_display_preference_repetition_period, 9u);
}

TEST_F(H264SeiPayload, SubSeqInfoReadsTheFrameNumberOnlyWhenFlagged) {
  H264SeiSubSeqInfo info;
  info.sub_seq_layer_num = 255;
  info.sub_seq_id = 65535;
  info.last_pic_flag = 1;
  info.sub_seq_frame_num_flag = 1;
  info.sub_seq_frame_num = 4000;
  ASSERT_TRUE(Parse(SeiBytes({{SeiSubSeqInfo, MessagePayload(info)}})));
  const H264SeiSubSeqInfo& read = sei_.sub_seq_info;
  ASSERT_EQ(read.present, 1);
  EXPECT_EQ(read.sub_seq_layer_num, 255);
  EXPECT_EQ(read.sub_seq_id, 65535);
  EXPECT_EQ(read.first_ref_pic_flag, 0);
  EXPECT_EQ(read.last_pic_flag, 1);
  EXPECT_EQ(read.sub_seq_frame_num, 4000u);
}

class H264SubSeqLayers : public H264SeiPayload, public testing::WithParamInterface<uint32_t> {};

TEST_P(H264SubSeqLayers, EveryLayerReadsBack) {
  H264SeiSubSeqLayerCharacteristics layers;
  // The element is the layer count less one, hence the loops with <=: parameter 0 gives one layer
  // and 255 gives 256.
  layers.num_sub_seq_layers_minus1 = static_cast<uint8_t>(GetParam());
  for (uint32_t i = 0; i <= GetParam(); ++i) {
    layers.accurate_statistics_flag[i] = i % 2;
    // The values still fit 16 bits at the largest index: layer 255 gets 1000 + 51000 = 52000 here
    // and 65535 - 255 = 65280 as its frame rate.
    layers.average_bit_rate[i] = static_cast<uint16_t>(1000 + i * 200);
    layers.average_frame_rate[i] = static_cast<uint16_t>(65535 - i);
  }
  ASSERT_TRUE(Parse(SeiBytes({{SeiSubSeqLayerCharacteristics, MessagePayload(layers)}})));
  const H264SeiSubSeqLayerCharacteristics& read = sei_.sub_seq_layer_characteristics;
  ASSERT_EQ(read.present, 1);
  EXPECT_EQ(read.num_sub_seq_layers_minus1, GetParam());
  for (uint32_t i = 0; i <= GetParam(); ++i) {
    ASSERT_EQ(read.accurate_statistics_flag[i], static_cast<int32_t>(i % 2)) << i;
    ASSERT_EQ(read.average_bit_rate[i], static_cast<uint16_t>(1000 + i * 200)) << i;
    ASSERT_EQ(read.average_frame_rate[i], static_cast<uint16_t>(65535 - i)) << i;
  }
}

// With 256 layers of 33 bits behind a 17-bit count, the payload is 8465 bits or 1059 bytes, so its
// size is sent as four 0xFF bytes and 39.
INSTANTIATE_TEST_SUITE_P(Layers, H264SubSeqLayers, testing::Values(0u, 255u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "MinusOne" + std::to_string(info.param);
                         });

TEST_F(H264SeiPayload, RegisteredUserDataKeepsTheExtensionByteAndEveryPayloadByte) {
  // Country code 0xFF announces an extension byte, here 0x42, so the payload proper begins at the
  // third byte: 1, 2, 3, 0, 0xFE.
  std::vector<uint8_t> bytes = {0xFF, 0x42, 1, 2, 3, 0, 0xFE};
  ASSERT_TRUE(Parse(SeiBytes({{SeiUserDataRegistered, bytes}})));
  const H264SeiUserDataRegistered& read = sei_.user_data_registered;
  ASSERT_EQ(read.present, 1);
  EXPECT_EQ(read.itu_t_t35_country_code, 0xFF);
  EXPECT_EQ(read.itu_t_t35_country_code_extension_byte, 0x42);
  EXPECT_EQ(read.payload, std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
}

// Messages too short for their fixed part, or with values out of range, are
// listed but not read; the walk goes on to the next message.
TEST_F(H264SeiPayload, UnreadableMessagesAreListedAndLeftAbsent) {
  H264SeiPanScanRect four = PanScan(3);
  four.pan_scan_cnt_minus1 = 3;
  H264SeiRecoveryPoint rp;
  rp.recovery_frame_cnt = 7;
  // Each of the first four fails for its own reason: 15 bytes are one short of a UUID, 0xFF
  // announces an extension byte that does not follow, the pan-scan message claims four rectangles,
  // and 0x01 0x00 reads as 127, that is 128 layers, with a single bit left for them.
  ASSERT_TRUE(Parse(SeiBytes({{SeiUserDataUnregistered, std::vector<uint8_t>(15, 0x33)},
                              {SeiUserDataRegistered, {0xFF}},
                              {SeiPanScanRect, MessagePayload(four)},
                              {SeiSubSeqLayerCharacteristics, {0x01, 0x00}},
                              {SeiRecoveryPoint, MessagePayload(rp)}})));
  EXPECT_TRUE(sei_.user_data_unregistered.empty());
  EXPECT_EQ(sei_.user_data_registered.present, 0);
  EXPECT_EQ(sei_.pan_scan_rect.present, 0);
  EXPECT_EQ(sei_.sub_seq_layer_characteristics.present, 0) << "one layer needs 33 bits, the payload has 16";
  EXPECT_EQ(sei_.recovery_point.recovery_frame_cnt, 7u) << "the message after them is found";
  // Unreadable messages of these types still count in the list, unlike buffering period and
  // picture timing messages, which h264_sei_test.cpp expects to be dropped from it.
  EXPECT_EQ(sei_.messages.size(), 5u);
}

// Every user-data-unregistered message of the traced fixtures (x264 writes
// its version and settings this way) reads back byte for byte.
class H264TracedUserData : public H264SeiPayload, public testing::WithParamInterface<const char*> {};

TEST_P(H264TracedUserData, UuidAndPayloadMatchTheTrace) {
  const std::string name = GetParam();
  // The whole trace: x264's message sits in the stream's first access
  // unit, which the trace prints as the extradata.
  std::vector<std::vector<uint8_t>> traced;  // uuid then payload bytes, per message
  std::ifstream trace(test_support::TestDataPath(name + ".trace.txt"));
  for (std::string line; std::getline(trace, line);) {
    const bool uuid = line.find(" uuid_iso_iec_11578[") != std::string::npos;
    if (!uuid && line.find(" user_data_payload_byte[") == std::string::npos) continue;
    // Index 0 of the UUID marks the start of a message; the other UUID bytes and the payload bytes
    // are appended to the latest entry.
    if (line.find(" uuid_iso_iec_11578[0] ") != std::string::npos) traced.emplace_back();
    if (traced.empty()) continue;
    traced.back().push_back(static_cast<uint8_t>(std::stoi(line.substr(line.rfind("= ") + 2))));
  }
  ASSERT_FALSE(traced.empty()) << name << " has no user data to compare";

  const std::vector<uint8_t> es = test_support::ReadTestData(name);
  std::vector<std::vector<uint8_t>> read;
  // Finds units by the bytes 00 00 01; the bound keeps the header byte at i + 3 inside the file. A
  // four-byte start code is found from its second byte on.
  for (size_t i = 0; i + 4 < es.size(); ++i) {
    if (!(es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && (es[i + 3] & 0x1F) == NalSei)) continue;
    // The unit ends before the next 00 00 00 or 00 00 01, patterns that emulation prevention keeps
    // out of a unit's own bytes.
    size_t end = i + 3;
    while (end + 3 <= es.size() && !(es[end] == 0 && es[end + 1] == 0 && es[end + 2] <= 1)) ++end;
    // Without a further start code the search stops two bytes before the end of the file, and
    // those two belong to this last unit.
    if (end + 3 > es.size()) end = es.size();
    const std::vector<uint8_t> unit(es.begin() + static_cast<std::ptrdiff_t>(i), es.begin() + static_cast<std::ptrdiff_t>(end));
    ASSERT_TRUE(Parse(unit)) << "SEI unit at " << i;
    for (const auto& u : sei_.user_data_unregistered) {
      std::vector<uint8_t> bytes(u.uuid_iso_iec_11578, u.uuid_iso_iec_11578 + 16);
      bytes.insert(bytes.end(), u.payload.begin(), u.payload.end());
      read.push_back(bytes);
    }
  }
  // Equal counts are needed before the loop indexes both lists, and as traced is known to be
  // filled they also make read[0] below valid.
  ASSERT_EQ(read.size(), traced.size());
  for (size_t k = 0; k < read.size(); ++k) EXPECT_EQ(read[k], traced[k]) << "message " << k;
  const std::string text(read[0].begin() + 16, read[0].end());
  EXPECT_EQ(text.rfind("x264 - core", 0), 0u) << text.substr(0, 40);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264TracedUserData,
                         testing::Values("es_h264.264", "es_h264_444.264", "es_h264_hrd.264", "es_h264_interlaced.264"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores: es_h264.264
                           // becomes es_h264_264.
                           std::string n = info.param;
                           std::replace_if(n.begin(), n.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); }, '_');
                           return n;
                         });

// Random damage to a unit holding every kind read: the parse may fail, but
// never reads outside the unit (the sanitizer build checks that) and never
// keeps a message it could not read whole.
TEST_F(H264SeiPayload, DamagedUnitsNeverReadOutsideTheUnit) {
  H264SeiSubSeqLayerCharacteristics layers;
  layers.num_sub_seq_layers_minus1 = 40;
  H264SeiSubSeqInfo info;
  info.sub_seq_frame_num_flag = 1;
  const std::vector<uint8_t> unit =
      SeiBytes({{SeiPanScanRect, MessagePayload(PanScan(3))},
                {SeiUserDataRegistered, {0xB5, 0x00, 0x31, 0x47}},
                {SeiUserDataUnregistered, std::vector<uint8_t>(40, 0x61)},
                {SeiRecoveryPoint, MessagePayload(H264SeiRecoveryPoint())},
                {SeiSubSeqInfo, MessagePayload(info)},
                {SeiSubSeqLayerCharacteristics, MessagePayload(layers)},
                {SeiRefinementStart, MessagePayload(H264SeiRefinementStart())},
                {SeiRefinementEnd, MessagePayload(H264SeiRefinementEnd())},
                {SeiDeblockingPreference, MessagePayload(H264SeiDeblockingPreference())}});
  // The undamaged unit has to parse, otherwise the mutants below could be turned away early and
  // prove little.
  ASSERT_TRUE(Parse(unit));
  std::mt19937 rng(42);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> mutant = unit;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // The first five bytes, a four-byte start code and the NAL header, are left alone so that
    // damage lands in the messages. Each flip changes one bit.
    for (int f = 0; f < flips; ++f) mutant[5 + rng() % (mutant.size() - 5)] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (rng() % 4 == 0) mutant.resize(5 + rng() % (mutant.size() - 5));
    // The result is not checked because either outcome is acceptable; what counts is what sei_
    // holds afterwards.
    Parse(mutant);
    // UUID and payload both come out of the unit, so together they cannot exceed it. As sei_ is
    // reused, a longer payload left from an earlier round could trip this too.
    for (const auto& u : sei_.user_data_unregistered) ASSERT_LE(u.payload.size() + 16, mutant.size());
    ASSERT_LE(sei_.user_data_registered.payload.size(), mutant.size());
  }
}

}  // namespace
