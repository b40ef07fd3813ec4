/*
 * Checks that the parameter-set records keep every scaling list and every picture-order offset of
 * the parsed sets, including those stored beyond the fixed part of a record. One test compares a
 * real 4:4:4 stream with lists rebuilt from its reference trace, using NalUnits and TracedLists.
 * Two others build a set by hand and compare the record with the values put in. The last pins the
 * offsets at which the appended fields begin.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decoderrecords/avc_parameter_set_fill.h"
#include "decoderrecords/avc_records.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/trace_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace avc_records;

// Every NAL unit of an Annex B stream, from its header byte to the next
// start code.
std::vector<std::pair<const uint8_t*, uint32_t>> NalUnits(const std::vector<uint8_t>& es) {
  std::vector<size_t> starts;
  // Adding 3 to i, not subtracting it from size(), keeps a stream shorter than three bytes from
  // wrapping the unsigned bound.
  for (size_t i = 0; i + 3 <= es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) starts.push_back(i + 3);
  std::vector<std::pair<const uint8_t*, uint32_t>> units;
  for (size_t k = 0; k < starts.size(); ++k) {
    // Steps back over the next start code, then the loop below drops trailing zeros, which also
    // removes the extra zero of a four-byte start code. In 00 00 01 67 42 00 00 00 01 68 the first
    // end is 6, trimmed to 5, leaving 67 42. A NAL unit itself never ends in a zero byte.
    size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : es.size();
    while (end > starts[k] && es[end - 1] == 0) --end;
    // The pointers refer into es, so the stream must outlive the result.
    units.emplace_back(es.data() + starts[k], static_cast<uint32_t>(end - starts[k]));
  }
  return units;
}

// The scaling lists of a traced parameter set, rebuilt from its delta_scale
// values (entry j in coded order); absent lists stay empty.
std::vector<std::vector<int>> TracedLists(const spl_test::TraceUnit& unit, const std::string& presentName, int& flags) {
  std::vector<std::vector<int>> lists(kAvcScalingLists);
  flags = 0;
  // Stays -1 until the first present flag is met, so delta_scale values from before it are
  // skipped.
  int list = -1;
  int last = 8;
  for (const auto& [name, value] : unit.fields) {
    // The search at position 0 is a starts-with test; stoi then reads the index and stops at the
    // bracket.
    if (name.rfind(presentName + "[", 0) == 0) {
      list = std::stoi(name.substr(presentName.size() + 1));
      // H.264 predicts the first entry of each list from 8.
      last = 8;
      // Counts the flags coded, whether their value is 0 or 1, so it gives the number of lists the
      // set could send.
      ++flags;
      continue;
    }
    if (list < 0 || name.rfind("delta_scale[", 0) != 0) continue;
    // Adding 256 keeps the remainder from going negative: last 10 with delta -3 gives 7. Last 8
    // with delta -8 gives 0, the sign that coding stops, and the entry then repeats last.
    const int next = (last + static_cast<int>(value) + 256) % 256;
    lists[list].push_back(next == 0 ? last : next);
    last = lists[list].back();
  }
  // A list whose coding stopped early repeats its last entry.
  for (int i = 0; i < kAvcScalingLists; ++i)
    if (!lists[i].empty()) lists[i].resize(i < 6 ? 16 : 64, lists[i].back());
  return lists;
}

TEST(AvcRecords, FourFourFourPictureSetKeepsAllTwelveScalingListsAsCoded) {
  const std::vector<uint8_t> es = test_support::ReadTestData("es_h264_444.264");
  SPL_H264::H264HdrSeqParSet sps;
  SPL_H264::H264HdrPictParSet pps;
  for (auto [nal, size] : NalUnits(es)) {
    const int type = nal[0] & 0x1F;
    // Only the first set of each kind is kept. The PPS parse is given the SPS, since
    // chroma_format_idc decides how many lists a PPS codes.
    if (type == 7 && !sps.IsValid()) {
      ASSERT_TRUE(sps.ParseNal(nal, size));
    } else if (type == 8 && !pps.IsValid()) {
      ASSERT_TRUE(pps.ParseNal(nal, size, &sps));
    }
  }
  // Format 3 is 4:4:4, which has six 8x8 lists besides the six 4x4 ones; other formats have two.
  ASSERT_EQ(sps.chroma_format_idc, 3u);

  auto record = std::make_unique<AvcPpsRecord>();
  FillPpsRecord(pps, *record);
  ASSERT_EQ(record->valid, 1);
  const auto trace = spl_test::ReadTrace("es_h264_444.264.trace.txt", {});
  const spl_test::TraceUnit* traced = nullptr;
  // Takes the first set in the trace, to match the first one parsed above.
  for (const auto& unit : trace)
    if (unit.name == "Picture Parameter Set") {
      traced = &unit;
      break;
    }
  ASSERT_NE(traced, nullptr);
  int flags = 0;
  const auto lists = TracedLists(*traced, "pic_scaling_list_present_flag", flags);
  ASSERT_EQ(flags, kAvcScalingLists) << "a 4:4:4 set with the 8x8 transform codes twelve lists";
  int sent = 0;
  for (int i = 0; i < kAvcScalingLists; ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    EXPECT_EQ(ScalingListPresent(*record, i), lists[i].empty() ? 0 : 1);
    // Absent lists are empty, so the loop compares nothing for them and only their present flag is
    // checked.
    for (size_t j = 0; j < lists[i].size(); ++j)
      ASSERT_EQ(ScalingListEntry(*record, i, static_cast<int>(j)), lists[i][j]) << "entry " << j;
    sent += lists[i].empty() ? 0 : 1;
  }
  EXPECT_GT(sent, 0) << "the fixture must send lists, or this test shows nothing";
}

TEST(AvcRecords, PocTypeOneKeepsAll255RefFrameOffsets) {
  SPL_H264::H264HdrSeqParSet sps = spl_test::h264::MakeSeqParSet(3);
  sps.pic_order_cnt_type = 1;
  sps.num_ref_frames_in_pic_order_cnt_cycle = kAvcMaxRefFramesInPocCycle;
  // The offsets run from -900 to 878 and are all different, so a lost sign or a shifted entry
  // shows.
  for (int i = 0; i < kAvcMaxRefFramesInPocCycle; ++i) sps.offset_for_ref_frame[i] = i * 7 - 900;
  const SPL_H264::H264HdrSeqParSet parsed = spl_test::h264::Parsed(sps);
  ASSERT_TRUE(parsed.IsValid());

  auto record = std::make_unique<AvcSpsRecord>();
  FillSpsRecord(parsed, *record);
  EXPECT_EQ(record->valid, 1);
  EXPECT_EQ(record->seq_parameter_set_id, 3);
  EXPECT_EQ(record->num_ref_frames_in_pic_order_cnt_cycle, 255);
  for (int i = 0; i < kAvcMaxRefFramesInPocCycle; ++i) ASSERT_EQ(OffsetForRefFrame(*record, i), i * 7 - 900) << i;
  EXPECT_EQ(record->offset_for_ref_frame[7], 7 * 7 - 900) << "the first eight keep their fixed place";
  EXPECT_EQ(record->num_ref_frames, static_cast<int32_t>(parsed.num_ref_frames)) << "nothing after them moved";
}

// A 4:4:4 picture parameter set that sends every one of its twelve lists,
// each a distinct ramp, so a list stored in another's place shows.
TEST(AvcRecords, HandBuiltPictureSetWithTwelveListsKeepsEveryList) {
  SPL_H264::H264HdrSeqParSet sps = spl_test::h264::MakeSeqParSet(0);
  // H.264 codes chroma_format_idc only for certain profiles, of which 244 is one.
  sps.profile_idc = 244;
  sps.chroma_format_idc = 3;
  const SPL_H264::H264HdrSeqParSet parsedSps = spl_test::h264::Parsed(sps);
  ASSERT_TRUE(parsedSps.IsValid());
  SPL_H264::H264HdrPictParSet pps = spl_test::h264::MakePictParSet(0, 0);
  pps.more_rbsp_data_flag = 1;  // the lists sit in the extension of the set
  pps.transform_8x8_mode_flag = 1;
  pps.pic_scaling_matrix_present_flag = 1;
  std::vector<std::vector<int>> expected(kAvcScalingLists);
  for (int i = 0; i < kAvcScalingLists; ++i) {
    pps.scaling_matrix.scaling_list_present_flag[i] = 1;
    const int size = i < 6 ? 16 : 64;
    int last = 8;
    for (int j = 0; j < size; ++j) {
      // Values run from 10 to 84. The first delta is 2 + i, at most 13, and the later ones are 1,
      // so all fit in int8_t.
      const int value = 10 + i + j;  // never 0, so every entry is coded
      pps.scaling_matrix.delta_scale[i][j] = static_cast<int8_t>(value - last);
      expected[i].push_back(value);
      last = value;
    }
  }
  const SPL_H264::H264HdrPictParSet parsed = spl_test::h264::Parsed(pps, &parsedSps);
  ASSERT_TRUE(parsed.IsValid());

  auto record = std::make_unique<AvcPpsRecord>();
  FillPpsRecord(parsed, *record);
  for (int i = 0; i < kAvcScalingLists; ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    EXPECT_EQ(ScalingListPresent(*record, i), 1);
    for (size_t j = 0; j < expected[i].size(); ++j)
      ASSERT_EQ(ScalingListEntry(*record, i, static_cast<int>(j)), expected[i][j]) << "entry " << j;
  }
  EXPECT_EQ(record->valid, 1);
}

// The appended parts start where the fixed parts end, so a reader of the
// fixed offsets sees them unchanged.
TEST(AvcRecords, AppendedFieldsFollowTheFixedParts) {
  // A failure here means a field was added or resized ahead of the appended part, moving data that
  // is read by offset.
  EXPECT_EQ(offsetof(AvcSpsRecord, seq_scaling_list_present_flag_more), 2620u);
  EXPECT_EQ(offsetof(AvcPpsRecord, pic_scaling_list_present_flag_more), 708u);
  EXPECT_EQ(offsetof(AvcSeiRecord, user_data_registered_bytes), 22588u);
  EXPECT_EQ(offsetof(AvcMbInfo, mv), 200u);
  // Allows these structs to be copied as raw bytes; a member such as std::vector would break the
  // build here.
  static_assert(std::is_trivially_copyable_v<AvcPictureInfo>);
  static_assert(std::is_trivially_copyable_v<AvcMbInfo>);
}

}  // namespace
