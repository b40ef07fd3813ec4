// Units listed as records of a few bytes (transport packets with an
// adaptation field, PES headers, audio frames, MPEG-2 headers, tables):
// every kind described as its element made alone, closed and open, among
// more units than one block of the list holds and with copies near and far
// from their bases; view flags kept whether set on the record or on the
// element made from it; bases made again after the store is cleared.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "analyser/model/audio_elements.h"
#include "analyser/model/based_record.h"
#include "analyser/model/container_elements.h"
#include "analyser/model/element_index.h"
#include "analyser/model/element_record.h"
#include "analyser/model/element_store.h"
#include "analyser/model/header_records.h"
#include "analyser/model/snapshot.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/ts_elements.h"
#include "analyser/model/ves_elements.h"
#include "spl/tests/ts_builder.h"

namespace {

using model_test::Text;
using element_record::Packed;
using element_record::Type;

// Unit i of each kind: most differ from the one before in a few values, as
// a stream's do; every 997th differs in nearly all of them.
bool Far(int64_t i) { return i % 997 == 0; }

// The parity of i decides whether a DTS is there, and the fields that depend on it follow: odd i
// gives flags 3, has_DTS 1 and 10 bytes of header data, even i gives 2, 0 and 5.
SPL_PS::PSPesPacket Pes(int64_t i) {
  SPL_PS::PSPesPacket h;
  h.stream_kind = static_cast<uint8_t>(Far(i) ? SPL_PS::PesKind_Audio : SPL_PS::PesKind_Video);
  h.stream_id = Far(i) ? 0xC0 : 0xE0;
  h.packet_length = static_cast<uint16_t>(Far(i) ? 65535 : i % 3000);
  h.data_alignment_indicator = 1;
  h.PTS_DTS_flags = i % 2 ? 3 : 2;
  h.has_PTS = 1;
  h.has_DTS = i % 2;
  // Times count down from the largest 33-bit value, so the first units need more than 32 bits: i =
  // 1 gives PTS 8589930991 and DTS 8589923791.
  h.PTS = (int64_t{1} << 33) - 1 - i * 3600;
  h.DTS = h.PTS - 7200;
  h.PES_header_data_length = static_cast<uint8_t>(i % 2 ? 10 : 5);
  h.header_size = 9u + h.PES_header_data_length;
  h.ESCR_flag = Far(i);
  h.PES_CRC_flag = Far(i);
  return h;
}

// Rate, block count and duration agree: 1024 samples at 48000 Hz last 213333 units of 100 ns, and
// four blocks of 1024 samples at 8000 Hz last 5120000. A block count of 3 in the header stands for
// four blocks.
SPL_AAC::AACHdr Aac(int64_t i) {
  SPL_AAC::AACHdr h;
  h.ID = Far(i);
  h.protection_absent = 1;
  h.profile = Far(i) ? 3 : 1;
  h.sampling_frequency_index = static_cast<uint8_t>(Far(i) ? 11 : 3);
  h.channel_configuration = static_cast<uint8_t>(Far(i) ? 7 : 2);
  h.aac_frame_length = static_cast<uint16_t>(200 + i % 7000);
  h.adts_buffer_fullness = static_cast<uint16_t>(Far(i) ? 0x7FF : i % 2000);
  h.number_of_raw_data_blocks_in_frame = static_cast<uint8_t>(Far(i) ? 3 : 0);
  h.sampling_rate = Far(i) ? 8000 : 48000;
  h.channels = static_cast<uint8_t>(Far(i) ? 8 : 2);
  h.duration = Far(i) ? 5120000 : 213333;
  return h;
}

SPL_AC3::AC3Hdr Ac3(int64_t i) {
  SPL_AC3::AC3Hdr h;
  h.syncword_found = 1;
  // The product is cut to 16 bits, so i = 9 gives 71271 - 65536 = 5735. The odd factor makes the
  // value differ from unit to unit and repeat only after 65536 of them.
  h.crc1 = static_cast<uint16_t>(i * 7919);
  h.fscod = static_cast<uint8_t>(Far(i) ? 2 : 0);
  h.frmsizecod = static_cast<uint8_t>(Far(i) ? 37 : 28);
  h.sampling_rate = static_cast<uint16_t>(Far(i) ? 32000 : 48000);
  h.channels = 6;
  h.frame_size = static_cast<uint16_t>(Far(i) ? 3840 : 1536);
  h.bitrate = Far(i) ? 640000 : 384000;
  h.duration = 320000;
  h.bsid = 8;
  h.acmod = static_cast<uint8_t>(Far(i) ? 7 : 2);
  h.cmixlev = static_cast<uint8_t>(Far(i) ? 2 : 0);
  h.surmixlev = static_cast<uint8_t>(Far(i) ? 1 : 0);
  h.dsurmod = static_cast<uint8_t>(Far(i) ? 0 : 2);
  h.lfeon = 1;
  h.dialnorm = static_cast<uint8_t>(i % 32);
  h.compre = Far(i);
  h.compr = static_cast<uint8_t>(Far(i) ? 255 : 0);
  return h;
}

SPL_VES::VESPictureHdr Picture(int64_t i) {
  SPL_VES::VESPictureHdr h;
  h.picture_coding_type = static_cast<int32_t>(1 + i % 3);
  h.temporal_reference = static_cast<uint16_t>(i % 1024);
  h.vbv_delay = static_cast<uint16_t>(Far(i) ? 12345 : 0xFFFF);
  h.full_pel_forward_vector = Far(i);
  h.forward_f_code = static_cast<uint8_t>(Far(i) ? 7 : 2);
  h.full_pel_backward_vector = Far(i);
  h.backward_f_code = static_cast<uint8_t>(Far(i) ? 7 : 2);
  return h;
}

SPL_VES::VESPictureCodingExt CodingExt(int64_t i) {
  SPL_VES::VESPictureCodingExt h;
  h.f_code[0][0] = h.f_code[0][1] = static_cast<uint8_t>(Far(i) ? 15 : 2);
  h.f_code[1][0] = h.f_code[1][1] = static_cast<uint8_t>(i % 2 ? 15 : 3);
  h.intra_dc_precision = static_cast<uint8_t>(Far(i) ? 3 : 1);
  h.picture_structure = 3;
  h.top_field_first = static_cast<int32_t>(i % 2);
  h.frame_pred_frame_dct = 1;
  h.q_scale_type = Far(i);
  h.alternate_scan = Far(i);
  h.progressive_frame = static_cast<int32_t>(i % 2);
  h.composite_display_flag = Far(i);
  h.v_axis = Far(i);
  h.field_sequence = static_cast<uint8_t>(Far(i) ? 7 : 0);
  h.sub_carrier = Far(i);
  h.burst_amplitude = static_cast<uint8_t>(Far(i) ? 127 : 0);
  h.sub_carrier_phase = static_cast<uint8_t>(Far(i) ? 255 : 0);
  return h;
}

SPL_VES::VESGop Gop(int64_t i) {
  SPL_VES::VESGop h;
  h.drop_frame_flag = Far(i);
  // Unit i is read as a picture count at 25 a second: i = 1501 gives 0 hours, 1 minute, 0 seconds
  // and picture 1.
  h.time_code_hours = static_cast<uint8_t>(i / 90000 % 24);
  h.time_code_minutes = static_cast<uint8_t>(i / 1500 % 60);
  h.time_code_seconds = static_cast<uint8_t>(i / 25 % 60);
  h.time_code_pictures = static_cast<uint8_t>(i % 25);
  h.closed_gop = static_cast<uint8_t>(i % 2);
  h.broken_link = static_cast<uint8_t>(Far(i));
  return h;
}

// The header is parsed from built packet bytes instead of being filled field by field, so it holds
// what the parser makes of a real packet. Different divisors of i steer the PID, the adaptation
// field and the error flag, which mixes their combinations.
SPL_TS::TSPacketHdr Packet(int64_t i) {
  spl_test::TsPacketOptions o = spl_test::Counter(static_cast<uint8_t>(i & 15), i % 3 == 0);
  // A clock reference in most, stuffing alone in the others.
  if (i % 4 != 3) o.adaptation = spl_test::PcrField((int64_t{1} << 33) - 1 - i * 300, static_cast<uint16_t>(i % 300));
  const size_t payload = i % 4 == 3 ? 100 : 150;
  std::vector<uint8_t> bytes = spl_test::TsPacket(static_cast<uint16_t>(Far(i) ? 0x1FFE : 0x100 + i % 3),
                                                  std::vector<uint8_t>(payload, 0x11), o);
  // The bit is set in the bytes before they are parsed, so the flag reaches the header through
  // Parse; units 1, 12 and 23 are the first to have it.
  if (i % 11 == 1) bytes[1] |= 0x80;  // transport_error_indicator
  SPL_TS::TSPacketHdr h;
  // A fatal assertion cannot stand in a function that returns a value, so a failed parse is noted
  // here and the header is returned all the same.
  EXPECT_TRUE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return h;
}

// Just two different headers come out of this: units 1 to 996 are equal, 997 differs and 998 is
// back to the usual values. The long equal runs give Kept something to share.
SPL_VES::VESSeqHdr SeqHdr(int64_t i) {
  SPL_VES::VESSeqHdr h;
  h.horizontal_size_value = static_cast<uint16_t>(Far(i) ? 1920 : 720);
  h.vertical_size_value = 576;
  h.aspect_ratio_information = 3;
  h.frame_rate_code = 3;
  h.bit_rate_value = 15000;
  h.marker_bit = 1;
  h.vbv_buffer_size = 112;
  h.frame_rate = 25.0;
  h.pel_aspect_ratio = Far(i) ? 1.0 : 4.0 / 3;
  h.bit_rate = 6000000;
  return h;
}

// A kind of record: stages unit i at position in a store the way its
// consumer does, and makes unit i's element alone.
struct RecordCase {
  std::string name;
  // Returns false when the unit's data could not be kept or the unit could not be staged.
  std::function<bool(CElementStore&, int64_t i, int64_t position)> stage;
  std::function<std::unique_ptr<CSyntaxElement>(int64_t i, int64_t position)> alone;
};

// Copies written against the bases one stream keeps.
template <class Copy, class Element, class Header>
RecordCase Based(std::string name, Type type, Header (*header)(int64_t), bool numbered) {
  // Copies of the case copy these closures, whose captures are const. Holding the bases by shared
  // pointer lets every copy write to the same set.
  auto bases = std::make_shared<based_record::Bases<Copy>>();
  return {std::move(name),
          [=](CElementStore& store, int64_t i, int64_t position) {
            Packed record(type, position);
            if (numbered) record.Number(static_cast<uint64_t>(i));
            // The record must have its copy written before it is staged; when Write fails, the
            // unit is not listed at all.
            return bases->Write(store, record, header(i)) && store.StageUnit(position, record);
          },
          [=](int64_t i, int64_t position) -> std::unique_ptr<CSyntaxElement> {
            // Elements that take a number get i, the same value given to the record above. The
            // choice is made at compile time because the call with the wrong number of arguments
            // would not compile for the other kinds.
            if constexpr (std::is_constructible_v<Element, int64_t, Header, int64_t>) {
              return std::make_unique<Element>(position, header(i), i);
            } else {
              return std::make_unique<Element>(position, header(i));
            }
          }};
}

// Headers shared by their unchanged repeats and named by where the store
// keeps them.
template <class Element, class Header>
RecordCase Kept(std::string name, Type type, Header (*header)(int64_t)) {
  // The outer pointer is shared by the closure and its copies, the inner one is the header kept
  // last. It has to outlive a single call so that the next unit can be compared with it.
  auto last = std::make_shared<std::shared_ptr<const Header>>();
  return {std::move(name),
          [=](CElementStore& store, int64_t i, int64_t position) {
            *last = SnapshotReusing(header(i), *last);
            // Index 0 is a valid place in the store, so a missing header is told by -1 and refused
            // by the check below.
            const int64_t kept = *last ? store.Keep(*last) : -1;
            return kept >= 0 && store.StageUnit(position, header_records::KeptHeader(type, position, kept));
          },
          [=](int64_t i, int64_t position) -> std::unique_ptr<CSyntaxElement> {
            return std::make_unique<Element>(position, header(i));
          }};
}

std::vector<RecordCase> Cases() {
  return {
      Based<CTSPacketValues, CTSPacketHdrElement>("TransportPacket", element_record::kTSPacket, Packet, false),
      Based<CPesHeaderCopy, CPSPesPacketElement>("PesHeader", element_record::kPesPacket, Pes, false),
      Based<CAACHeaderCopy, CAACHdrElement>("AacFrame", element_record::kAACFrame, Aac, false),
      Based<CAC3HeaderCopy, CAC3HdrElement>("Ac3Frame", element_record::kAC3Frame, Ac3, false),
      Based<CVESPictureHeaderCopy, CVESPictureHdrElement>("PictureHeader", element_record::kVESPicture, Picture,
                                                          true),
      Based<CVESPictureCodingExtCopy, CVESPictureCodingExtElement>(
          "PictureCodingExtension", element_record::kVESPictureCodingExt, CodingExt, false),
      Based<CVESGopCopy, CVESGopElement>("GroupOfPictures", element_record::kVESGop, Gop, true),
      Kept<CVESSeqHdrElement>("SequenceHeader", element_record::kVESSeqHdr, SeqHdr),
  };
}

constexpr int64_t kPastOneBlock = CElementIndex::kBlockSlots + 100;

// Positions past 4 GiB.
int64_t PositionOf(int64_t i) { return (int64_t{5} << 32) + i * 188; }

// Indexes around the list's block edge and a spread of the others.
std::vector<int64_t> Probed() {
  // The step is 1 up to index 40 and then 997, so with blocks of many slots 40 is followed by
  // 1037. Index 41 is passed over, and the flag test relies on that to find an untouched unit.
  std::vector<int64_t> at;
  for (int64_t i = 0; i < kPastOneBlock; i += i < 40 || i > CElementIndex::kBlockSlots - 40 ? 1 : 997) at.push_back(i);
  return at;
}

class Records : public testing::TestWithParam<RecordCase> {
 protected:
  void StageAll(CElementStore& store) {
    for (int64_t i = 0; i < kPastOneBlock; ++i) {
      ASSERT_TRUE(GetParam().stage(store, i, PositionOf(i))) << i;
      // Units are published in batches of 1000, so the list grows over many calls as it would
      // during parsing; the call after the loop publishes the remainder.
      if (i % 1000 == 999) store.Publish();
    }
    store.Publish();
    ASSERT_EQ(store.Count(), kPastOneBlock);
  }
};

TEST_P(Records, DescribeAsTheElementMadeAloneAcrossListBlocks) {
  CElementStore store;
  StageAll(store);
  for (int64_t i : Probed()) {
    const std::unique_ptr<CSyntaxElement> alone = GetParam().alone(i, PositionOf(i));
    ASSERT_EQ(store.GetKind(i), alone->Kind()) << i;
    ASSERT_EQ(store.GetLineCount(i), alone->GetLineCount()) << i;
    CTextBlock closed, opened;
    // Both texts are taken before GetElement is first called for this unit, so the store has to
    // describe it from its record. DescribeOpen gives the open text though the unit was never
    // opened.
    store.Describe(i, &closed);
    store.DescribeOpen(i, &opened);
    ASSERT_EQ(TextBlockToString(closed), Text(*alone, false)) << i;
    ASSERT_EQ(TextBlockToString(opened), Text(*alone, true)) << i;
    CSyntaxElement* element = store.GetElement(i);
    ASSERT_NE(element, nullptr) << i;
    ASSERT_EQ(element->Position(), PositionOf(i)) << i;
    ASSERT_EQ(Text(*element, true), Text(*alone, true)) << i;
    // Asking again must return the same object, since callers may hold the pointer and flags are
    // set on it.
    ASSERT_EQ(store.GetElement(i), element) << i;
  }
}

TEST_P(Records, KeepFlagsSetBeforeAndAfterTheirElementIsMade) {
  CElementStore store;
  StageAll(store);
  for (int64_t i : Probed()) {
    store.OpenElement(i);
    store.SetVisible(i, i % 2 == 0);
  }
  for (int64_t i : Probed()) {
    // Every third index has its element made before the flags are read, so they must have passed
    // from record to element. For the other indexes the store still answers from the record.
    if (i % 3 == 0) {
      ASSERT_NE(store.GetElement(i), nullptr);  // made from the record now
    }
    ASSERT_TRUE(store.IsOpen(i)) << i;
    ASSERT_EQ(store.IsVisible(i), i % 2 == 0) << i;
    // For even i the visibility was set to what it already was, so the opening alone is enough to
    // leave a mark.
    ASSERT_TRUE(store.GetMark(i)) << i;
    const CSyntaxElement* element = store.GetElement(i);
    ASSERT_TRUE(element->IsOpen()) << i;
    // The element was fetched before this call, so the second check below proves that closing
    // through the store changes that very object.
    store.CloseElement(i);
    ASSERT_FALSE(store.IsOpen(i)) << i;
    ASSERT_FALSE(element->IsOpen()) << i;
  }
  EXPECT_FALSE(store.IsOpen(41));
  EXPECT_TRUE(store.IsVisible(41));
  EXPECT_FALSE(store.GetMark(41));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Records, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(RecordBases, AreKeptAgainAfterTheStoreIsCleared) {
  // The same consumer goes on after its store was cleared: its bases went
  // with the store, and its records name new ones.
  CElementStore store;
  RecordCase frames = Based<CAACHeaderCopy, CAACHdrElement>("", element_record::kAACFrame, Aac, false);
  for (int64_t i = 0; i < 10; ++i) ASSERT_TRUE(frames.stage(store, i, i));
  store.Publish();
  store.Clear();
  for (int64_t i = 10; i < 20; ++i) ASSERT_TRUE(frames.stage(store, i, i));
  store.Publish();
  ASSERT_EQ(store.Count(), 10);
  // The list starts again at 0 after the clearing, so entry i holds unit i + 10, which was also
  // staged at position i + 10.
  for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(Text(*store.GetElement(i), true), Text(*frames.alone(i + 10, i + 10), true));
}

TEST(RecordBases, CopiesOfTwoShapesInTurnKeepOneBaseEach) {
  CElementStore store;
  based_record::Bases<CAACHeaderCopy> bases;
  for (int64_t i = 0; i < 10000; ++i) {
    Packed record(element_record::kAACFrame, i);
    // Odd i writes the header of unit 0, where nearly all values differ, and even i the usual one
    // of unit 1, so the shape changes at each of the 10000 writes.
    ASSERT_TRUE(bases.Write(store, record, Aac(i % 2 ? 0 : 1)));
    ASSERT_TRUE(store.StageUnit(i, record));
  }
  store.Publish();
  // What is kept next gets the index after the bases.
  EXPECT_EQ(store.Keep(std::make_shared<const int>(0)), 2);
  EXPECT_EQ(Text(*store.GetElement(9999), true), Text(CAACHdrElement(9999, Aac(0)), true));
  EXPECT_EQ(Text(*store.GetElement(9998), true), Text(CAACHdrElement(9998, Aac(1)), true));
}

}  // namespace
