/*
 * Builds single headers and short streams, feeds them to the MPEG-1/2 video parser and checks
 * which events come out, with which fields and offsets. The parameterised suites pass a case's
 * bytes through RunVes and read the first event's header out of its variant. Later tests also
 * drive VESParser, VesProcessor or VESParserConsumer directly and judge one run against another
 * over the same bytes: one read against many, a whole header against a cut one, or the word scan
 * against a byte loop. Random inputs draw on the shared test seed, which goes into the failure
 * trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "spl/base_event_parser.h"
#include "spl/tests/ves_builder.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/tests/ves_run.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_VES;
using namespace spl_test;

constexpr int kNoEvent = -1;

// One unit and what it should give. state is an int so that it can also hold kNoEvent, and name
// becomes the gtest name, so it has to be unique within its instantiation and free of spaces.
struct HeaderCase {
  const char* name;
  std::vector<uint8_t> unit;
  int state;  // the state announced, or kNoEvent
  std::function<void(const VesHeader&)> check = nullptr;
};

class VesHeaders : public testing::TestWithParam<HeaderCase> {};

// The unit alone, followed by a sequence end code (which announces nothing).
TEST_P(VesHeaders, AnnounceTheirFieldsOrNothing) {
  const auto events = RunVes(Concat({GetParam().unit, SequenceEndBytes()}));
  if (GetParam().state == kNoEvent) {
    // events[0] is touched only when the expectation fails, and then there is one: gtest evaluates
    // the streamed message on failure alone.
    EXPECT_TRUE(events.empty()) << Describe(events[0]);
    return;
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, GetParam().state);
  EXPECT_EQ(events[0].offset, 0);
  if (GetParam().check) GetParam().check(events[0].header);
}

// 64 values counting up from first, so Matrix(8) holds 8 to 71. Neighbours always differ, so the
// two zeros of a start code cannot occur inside a matrix and cut the header short.
std::vector<uint8_t> Matrix(uint8_t first) {
  std::vector<uint8_t> m(64);
  std::iota(m.begin(), m.end(), first);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Announced, VesHeaders,
    testing::Values(
        HeaderCase{"SequenceHeader", SeqHdrBytes({.bitRate = 0x3FFFF, .vbv = 0x3FF}), SeqHdr,
                   [](const VesHeader& h) {
                     const auto& s = std::get<VESSeqHdr>(h);
                     EXPECT_EQ(s.width, 352);
                     EXPECT_EQ(s.height, 288);
                     EXPECT_EQ(s.bit_rate, 0x3FFFFu * 400);
                     EXPECT_EQ(s.vbv_buffer_size, 0x3FF);
                     EXPECT_DOUBLE_EQ(s.frame_rate, 25.0);
                     // Periods count units of 100 ns: a 25th of a second is 40 ms, or 400000.
                     EXPECT_EQ(s.frame_period, 400000u);
                     EXPECT_DOUBLE_EQ(s.pel_aspect_ratio, 1.0);
                     EXPECT_EQ(s.is_mpeg2, 0);
                   }},
        // The rate as the table writes it; the period from the exact ratio.
        HeaderCase{"FrameRateCode7", SeqHdrBytes({.frameRateCode = 7}), SeqHdr,
                   [](const VesHeader& h) {
                     EXPECT_DOUBLE_EQ(std::get<VESSeqHdr>(h).frame_rate, 59.94);
                     EXPECT_EQ(std::get<VESSeqHdr>(h).frame_period, 166833u);
                   }},
        HeaderCase{"FrameRateCode4", SeqHdrBytes({.frameRateCode = 4}), SeqHdr,
                   [](const VesHeader& h) {
                     EXPECT_DOUBLE_EQ(std::get<VESSeqHdr>(h).frame_rate, 29.97);
                     // 10000000 * 1001 / 30000 is 333666.67, and the fraction is dropped, not
                     // rounded up. Dividing by the written 29.97 would give 333667, so this case
                     // shows which of the two is used.
                     EXPECT_EQ(std::get<VESSeqHdr>(h).frame_period, 333666u);
                   }},
        HeaderCase{"FrameRateCode1", SeqHdrBytes({.frameRateCode = 1}), SeqHdr,
                   [](const VesHeader& h) {
                     EXPECT_DOUBLE_EQ(std::get<VESSeqHdr>(h).frame_rate, 23.976);
                     EXPECT_EQ(std::get<VESSeqHdr>(h).frame_period, 417083u);
                   }},
        HeaderCase{"ReservedFrameRateCodeKeepsTheHeader", SeqHdrBytes({.frameRateCode = 9}), SeqHdr,
                   [](const VesHeader& h) { EXPECT_EQ(std::get<VESSeqHdr>(h).frame_period, 0u); }},
        HeaderCase{"IntraMatrixIsSkippedBeforeTheNonIntraFlag",
                   SeqHdrBytes({.intraMatrix = Matrix(8), .nonIntraMatrix = Matrix(16)}), SeqHdr,
                   [](const VesHeader& h) {
                     // The non-intra flag comes after the 64 bytes of the intra matrix. Read
                     // without skipping them it would be the top bit of the first entry, 8, and so
                     // 0.
                     EXPECT_EQ(std::get<VESSeqHdr>(h).load_intra_quantiser_matrix, 1);
                     EXPECT_EQ(std::get<VESSeqHdr>(h).load_non_intra_quantiser_matrix, 1);
                   }},
        HeaderCase{"SequenceExtension", SeqExtBytes({.bitRateExt = 0xFFF, .vbvExt = 0xAB, .rateN = 2, .rateD = 31}),
                   SeqExt,
                   [](const VesHeader& h) {
                     const auto& e = std::get<VESSeqExt>(h);
                     EXPECT_EQ(e.bit_rate_extension, 4095);
                     EXPECT_EQ(e.vbv_buffer_size_extension, 0xAB);
                     // In the stream n is binary 10 and the five ones of d follow, so a read one
                     // bit late would give 1 for n.
                     EXPECT_EQ(e.frame_rate_extension_n, 2);
                     EXPECT_EQ(e.frame_rate_extension_d, 31);
                     EXPECT_EQ(e.chroma_kind, Chroma_420);
                   }},
        HeaderCase{"LatestTimeCode", GopBytes({.drop = 1, .hours = 23, .minutes = 59, .seconds = 59, .pictures = 59}),
                   Gop,
                   [](const VesHeader& h) {
                     // Hours, minutes, seconds and pictures are at their highest valid values; the
                     // cases Hour24 to Picture60 below go one past them, one part at a time.
                     const auto& g = std::get<VESGop>(h);
                     EXPECT_EQ(g.drop_frame_flag, 1);
                     EXPECT_EQ(g.time_code_hours, 23);
                     EXPECT_EQ(g.time_code_pictures, 59);
                     EXPECT_EQ(g.closed_gop, 1);
                   }},
        HeaderCase{"IPicture", PictureBytes({.temporalReference = 1023, .type = 1, .vbvDelay = 0x1234}), PictureHdr,
                   [](const VesHeader& h) {
                     const auto& p = std::get<VESPictureHdr>(h);
                     EXPECT_EQ(p.picture_coding_type, Picture_I);
                     EXPECT_EQ(p.temporal_reference, 1023);
                     EXPECT_EQ(p.vbv_delay, 0x1234);
                     EXPECT_EQ(p.forward_f_code, 0);
                   }},
        HeaderCase{"BPicture", PictureBytes({.type = 3, .fullPelForward = 1, .forwardCode = 5, .backwardCode = 3}),
                   PictureHdr,
                   [](const VesHeader& h) {
                     const auto& p = std::get<VESPictureHdr>(h);
                     EXPECT_EQ(p.full_pel_forward_vector, 1);
                     EXPECT_EQ(p.forward_f_code, 5);
                     EXPECT_EQ(p.backward_f_code, 3);
                   }},
        HeaderCase{"DPicture", PictureBytes({.type = 4}), PictureHdr},
        HeaderCase{"PictureCodingExtensionWithCompositeDisplay",
                   PictureCodingExtBytes({.fCode = {1, 2, 3, 4},
                                          .structure = 1,
                                          .topFieldFirst = 1,
                                          .composite = 1,
                                          .vAxis = 1,
                                          .fieldSequence = 5,
                                          .burstAmplitude = 0x55,
                                          .subCarrierPhase = 0xC3}),
                   PictureCodingExt,
                   [](const VesHeader& h) {
                     const auto& e = std::get<VESPictureCodingExt>(h);
                     // The builder's flat list fills f_code row by row: 1 and 2 go to the forward
                     // row [0], 3 and 4 to the backward row [1].
                     EXPECT_EQ(e.f_code[0][1], 2);
                     EXPECT_EQ(e.f_code[1][0], 3);
                     EXPECT_EQ(e.picture_structure, 1);
                     // These fields are there only because composite is 1. 5 is 101, 0x55 is
                     // 1010101 in seven bits and 0xC3 is 11000011, so a read shifted by one bit
                     // would change them.
                     EXPECT_EQ(e.field_sequence, 5);
                     EXPECT_EQ(e.burst_amplitude, 0x55);
                     EXPECT_EQ(e.sub_carrier_phase, 0xC3);
                   }},
        // Complementary flags: a field read from its neighbour's bit shows.
        HeaderCase{"PictureCodingExtensionFlagsOneWay",
                   PictureCodingExtBytes({.fCode = {15, 1, 14, 2},
                                          .dcPrecision = 2,
                                          .structure = 1,
                                          .framePredDct = 1,
                                          .qScaleType = 1,
                                          .alternateScan = 1,
                                          .chroma420 = 1,
                                          .progressiveFrame = 0}),
                   PictureCodingExt,
                   [](const VesHeader& h) {
                     const auto& e = std::get<VESPictureCodingExt>(h);
                     EXPECT_EQ(e.f_code[0][0], 15);
                     EXPECT_EQ(e.f_code[0][1], 1);
                     EXPECT_EQ(e.f_code[1][0], 14);
                     EXPECT_EQ(e.f_code[1][1], 2);
                     EXPECT_EQ(e.intra_dc_precision, 2);
                     EXPECT_EQ(e.picture_structure, 1);
                     // The list is in stream order and alternates, so that a flag taken one bit
                     // too early or late has the wrong value. The last two are both 0 and cannot
                     // be told apart here; the next case sets progressive_frame and does that.
                     EXPECT_EQ((std::vector<int32_t>{e.top_field_first, e.frame_pred_frame_dct,
                                                     e.concealment_motion_vectors, e.q_scale_type, e.intra_vlc_format,
                                                     e.alternate_scan, e.repeat_first_field, e.chroma_420_type,
                                                     e.progressive_frame, e.composite_display_flag}),
                               (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 0}));
                   }},
        HeaderCase{"PictureCodingExtensionFlagsTheOtherWay",
                   PictureCodingExtBytes({.fCode = {1, 15, 2, 14},
                                          .dcPrecision = 1,
                                          .structure = 2,
                                          .topFieldFirst = 1,
                                          .framePredDct = 0,
                                          .concealment = 1,
                                          .intraVlc = 1,
                                          .repeatFirstField = 1,
                                          .chroma420 = 0,
                                          .progressiveFrame = 1}),
                   PictureCodingExt,
                   [](const VesHeader& h) {
                     const auto& e = std::get<VESPictureCodingExt>(h);
                     EXPECT_EQ(e.f_code[0][0], 1);
                     EXPECT_EQ(e.f_code[0][1], 15);
                     EXPECT_EQ(e.f_code[1][0], 2);
                     EXPECT_EQ(e.f_code[1][1], 14);
                     EXPECT_EQ(e.intra_dc_precision, 1);
                     EXPECT_EQ(e.picture_structure, 2);
                     // The opposite of the values above in all flags but the last, so one of those
                     // nine stuck at 0 or 1 fails one of the two cases. composite_display_flag
                     // stays 0 here and is set in the composite case.
                     EXPECT_EQ((std::vector<int32_t>{e.top_field_first, e.frame_pred_frame_dct,
                                                     e.concealment_motion_vectors, e.q_scale_type, e.intra_vlc_format,
                                                     e.alternate_scan, e.repeat_first_field, e.chroma_420_type,
                                                     e.progressive_frame, e.composite_display_flag}),
                               (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
                   }},
        HeaderCase{"PPicture", PictureBytes({.temporalReference = 513, .type = 2, .vbvDelay = 0xFFFF,
                                             .fullPelForward = 1, .forwardCode = 6}),
                   PictureHdr,
                   [](const VesHeader& h) {
                     const auto& p = std::get<VESPictureHdr>(h);
                     EXPECT_EQ(p.picture_coding_type, Picture_P);
                     EXPECT_EQ(p.temporal_reference, 513);
                     EXPECT_EQ(p.vbv_delay, 0xFFFF);
                     EXPECT_EQ(p.full_pel_forward_vector, 1);
                     EXPECT_EQ(p.forward_f_code, 6);
                     EXPECT_EQ(p.backward_f_code, 0);
                   }},
        HeaderCase{"SequenceDisplayExtensionWithColour",
                   SeqDisplayExtBytes({.colourDescription = 1, .primaries = 6, .transfer = 7, .matrix = 8,
                                       .displayWidth = 0x3FFF, .displayHeight = 576}),
                   SeqDisplayExt,
                   [](const VesHeader& h) {
                     const auto& d = std::get<VESHdrSeqDisplayExt>(h);
                     // matrix_coefficients is the third colour byte, so 8 rather than 6 or 7 shows
                     // that the two before it were passed; the sizes after it come out right only
                     // if all three were.
                     EXPECT_EQ(d.matrix_coefficients, 8);
                     EXPECT_EQ(d.display_horizontal_size, 0x3FFF);
                     EXPECT_EQ(d.display_vertical_size, 576);
                   }},
        HeaderCase{"UserData", UserDataBytes(), UserData}),
    [](const auto& info) { return info.param.name; });

// The last four cases are units the parser has no event for. The others put one field of an
// otherwise announced unit out of range, so the refusal can be put down to that field. Aspect
// ratio codes 0 and 15 drop the whole sequence header, while the reserved frame rate code in the
// suite above keeps it with a period of 0.
INSTANTIATE_TEST_SUITE_P(
    NotAnnounced, VesHeaders,
    testing::Values(HeaderCase{"AspectRatioCode0", SeqHdrBytes({.aspect = 0}), kNoEvent},
                    HeaderCase{"AspectRatioCode15", SeqHdrBytes({.aspect = 15}), kNoEvent},
                    HeaderCase{"SequenceHeaderMarkerZero", SeqHdrBytes({.marker = 0}), kNoEvent},
                    HeaderCase{"SequenceExtensionMarkerZero", SeqExtBytes({.marker = 0}), kNoEvent},
                    HeaderCase{"Hour24", GopBytes({.hours = 24}), kNoEvent},
                    HeaderCase{"Minute60", GopBytes({.minutes = 60}), kNoEvent},
                    HeaderCase{"Second60", GopBytes({.seconds = 60}), kNoEvent},
                    HeaderCase{"Picture60", GopBytes({.pictures = 60}), kNoEvent},
                    HeaderCase{"TimeCodeMarkerZero", GopBytes({.marker = 0}), kNoEvent},
                    HeaderCase{"PictureType0", PictureBytes({.type = 0}), kNoEvent},
                    HeaderCase{"PictureType5", PictureBytes({.type = 5}), kNoEvent},
                    HeaderCase{"PictureType6", PictureBytes({.type = 6}), kNoEvent},
                    HeaderCase{"PictureType7", PictureBytes({.type = 7}), kNoEvent},
                    HeaderCase{"DisplayMarkerZero", SeqDisplayExtBytes({.marker = 0}), kNoEvent},
                    HeaderCase{"QuantMatrixExtension", ExtensionBytes(3), kNoEvent},
                    HeaderCase{"PictureDisplayExtension", ExtensionBytes(7), kNoEvent},
                    HeaderCase{"Slice", SliceBytes(1), kNoEvent},
                    HeaderCase{"SequenceEnd", SequenceEndBytes(), kNoEvent}),
    [](const auto& info) { return info.param.name; });

TEST(VesPicture, InvalidTypeAfterAValidPictureIsNotAnnounced) {
  const auto events = RunVes(Concat({PictureBytes({.type = 1}), PictureBytes({.type = 5}), SequenceEndBytes()}));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<VESPictureHdr>(events[0].header).picture_coding_type, Picture_I);
}

// A user that counts the pictures a decoder shows has picture headers of a
// damaged coding type announced, not valid, with their temporal reference;
// a header cut short is not one of them.
TEST(VesPicture, UnreadableTypeIsAnnouncedOnlyWhenAsked) {
  for (uint32_t type : {0u, 5u, 6u, 7u}) {
    const std::vector<uint8_t> header = PictureBytes({.temporalReference = 9, .type = type});
    VESParserConsumer consumer;
    EXPECT_EQ(consumer.CreateEvent(0, header.data(), static_cast<uint32_t>(header.size())), nullptr) << type;
    consumer.SetAnnounceUnreadablePictures(true);
    auto* event = SPL::HeaderEventOf<VESPictureHdr>(
        consumer.CreateEvent(40, header.data(), static_cast<uint32_t>(header.size())));
    ASSERT_NE(event, nullptr) << type;
    EXPECT_EQ(event->GetOffset(), 40);
    EXPECT_FALSE(event->GetHeader()->IsValid());
    EXPECT_TRUE(event->GetHeader()->HasUnreadableType());
    EXPECT_EQ(event->GetHeader()->temporal_reference, 9);
    // Five bytes are the start code and one more, too few for the 13 bits of temporal reference
    // and type, so even with the switch on there is no event.
    EXPECT_EQ(consumer.CreateEvent(0, header.data(), 5), nullptr) << type;
  }
}

// One profile_and_level_indication byte and what it decodes to. The top bit is an escape, the next
// three name the profile and the low four the level: 0x48 is 0 100 1000, main profile at main
// level.
struct ProfileCase {
  uint8_t indication;
  int32_t profile;
  int32_t level;
};

class VesProfileAndLevel : public testing::TestWithParam<ProfileCase> {};

TEST_P(VesProfileAndLevel, Derive) {
  const auto events = RunVes(Concat({SeqExtBytes({.profileAndLevel = GetParam().indication}), SequenceEndBytes()}));
  ASSERT_EQ(events.size(), 1u);
  const auto& ext = std::get<VESSeqExt>(events[0].header);
  EXPECT_EQ(ext.profile, GetParam().profile);
  EXPECT_EQ(ext.level, GetParam().level);
}

// With the escape bit set, the other bits have meanings of their own, so 0x85 is 4:2:2 at main
// level although its low four bits are 5, not 8. In 0x47 the level 7 is unknown, and the profile
// is still reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, VesProfileAndLevel,
    testing::Values(ProfileCase{0x48, Profile_Main, Level_Main}, ProfileCase{0x14, Profile_High, Level_High},
                    ProfileCase{0x5A, Profile_Simple, Level_Low}, ProfileCase{0x36, Profile_SNRScalable, Level_High1440},
                    ProfileCase{0x24, Profile_SpatialScalable, Level_High},
                    // The escape bit: profiles outside the hierarchy.
                    ProfileCase{0x85, Profile_422, Level_Main}, ProfileCase{0x82, Profile_422, Level_High},
                    ProfileCase{0x8A, Profile_MultiView, Level_High}, ProfileCase{0x8E, Profile_MultiView, Level_Low},
                    ProfileCase{0x8F, Profile_Other, Level_Other}, ProfileCase{0x47, Profile_Main, Level_Other}),
    [](const auto& info) {
      char name[16];
      std::snprintf(name, sizeof name, "Indication%02X", info.param.indication);
      return std::string(name);
    });

struct AspectCase {
  const char* name;
  std::vector<uint8_t> stream;
  // For MPEG-2 this is the ratio the code stands for, 4:3 or 16:9 of the picture, not the shape of
  // a pel.
  double pelAspectRatio;
  int32_t mpeg2;
};

class VesAspectRatio : public testing::TestWithParam<AspectCase> {};

TEST_P(VesAspectRatio, ReadsTheCodeByTheStreamsStandard) {
  const auto events = RunVes(GetParam().stream);
  // The sequence header is the first event, yet two of its fields depend on whether a sequence
  // extension comes behind it.
  ASSERT_FALSE(events.empty());
  const auto& seq = std::get<VESSeqHdr>(events[0].header);
  EXPECT_NEAR(seq.pel_aspect_ratio, GetParam().pelAspectRatio, 1e-4);
  EXPECT_EQ(seq.is_mpeg2, GetParam().mpeg2);
}

// Code 2 means 0.6735 in MPEG-1 and 4:3 in MPEG-2; the extension decides, even behind seven
// stuffing zeros or 128 bytes of matrices. A reserved code in MPEG-2 gives a ratio of 0 but keeps
// the header, and a header that ends the input counts as MPEG-1.
INSTANTIATE_TEST_SUITE_P(
    Cases, VesAspectRatio,
    testing::Values(AspectCase{"Mpeg1PelAspect", Concat({SeqHdrBytes({.aspect = 2}), GopBytes()}), 0.6735, 0},
                    AspectCase{"Mpeg2FourByThree", Concat({SeqHdrBytes({.aspect = 2}), SeqExtBytes()}), 4.0 / 3, 1},
                    AspectCase{"Mpeg2SixteenByNine", Concat({SeqHdrBytes({.aspect = 3}), SeqExtBytes()}), 16.0 / 9, 1},
                    AspectCase{"Mpeg2AfterZeroStuffing",
                               Concat({SeqHdrBytes({.aspect = 2}), std::vector<uint8_t>(7, 0), SeqExtBytes()}),
                               4.0 / 3, 1},
                    AspectCase{"Mpeg2AfterMatrices",
                               Concat({SeqHdrBytes({.aspect = 2, .intraMatrix = Matrix(8), .nonIntraMatrix = Matrix(9)}),
                                       SeqExtBytes()}),
                               4.0 / 3, 1},
                    AspectCase{"Mpeg2ReservedCode", Concat({SeqHdrBytes({.aspect = 9}), SeqExtBytes()}), 0, 1},
                    AspectCase{"SequenceHeaderEndingTheInput", SeqHdrBytes({.aspect = 2}), 0.6735, 0}),
    [](const auto& info) { return info.param.name; });

// A stream with one of every header, and a slice and extensions that
// announce nothing in between.
std::vector<uint8_t> EveryHeader() {
  // The matrix, the colour description and the composite display are switched on to make headers
  // long, so that the split test below cuts inside optional fields as well.
  return Concat({SeqHdrBytes({.aspect = 3, .intraMatrix = Matrix(8)}), SeqExtBytes({.profileAndLevel = 0x85}),
                 SeqDisplayExtBytes({.colourDescription = 1}), UserDataBytes(), GopBytes({.minutes = 12}),
                 PictureBytes({.type = 2}), PictureCodingExtBytes({.structure = 2, .composite = 1}),
                 ExtensionBytes(3), SliceBytes(1), PictureBytes({.temporalReference = 7, .type = 3}),
                 PictureCodingExtBytes(), SliceBytes(2), SequenceEndBytes()});
}

TEST(VesHeaders, EveryHeaderOnceInStreamOrder) {
  const auto events = RunVes(EveryHeader());
  std::vector<int> states;
  for (const auto& e : events) states.push_back(e.state);
  EXPECT_EQ(states, (std::vector<int>{SeqHdr, SeqExt, SeqDisplayExt, UserData, Gop, PictureHdr, PictureCodingExt,
                                      PictureHdr, PictureCodingExt}));
}

// Every split of the stream into two reads, or into two container pieces,
// announces the same headers: a start code or header cut by the split is
// completed before it is parsed.
TEST(VesHeaders, EverySplitPointGivesTheSameEvents) {
  const auto bytes = EveryHeader();
  const auto expected = Describe(RunVes(bytes));
  for (uint32_t split = 1; split < bytes.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    EXPECT_EQ(Describe(RunVes(bytes, {.nextChunk = Sizes({split, 100000})})), expected);
    EXPECT_EQ(Describe(RunVesInPieces(bytes, Sizes({split, 100000}))), expected);
  }
}

// Cut at every length, a header is announced only when all its fields are
// there (and then with the same fields); nothing is read past the cut.
TEST(VesHeaders, HeadersCutAtTheEndOfTheInputAreNotAnnounced) {
  struct Unit {
    std::vector<uint8_t> bytes;
    size_t fieldBytes;  // start code and every field read
  };
  // The second number counts whole bytes. A B picture has 10 + 3 + 16 + 1 + 3 + 1 + 3 = 37 bits
  // behind its 4-byte start code, which take 5 bytes, so 9. For user data the start code alone is
  // enough, as its bytes are not kept.
  const std::vector<Unit> units = {
      {SeqHdrBytes(), 12},
      {SeqHdrBytes({.intraMatrix = Matrix(8)}), 12 + 64},
      {SeqExtBytes(), 10},
      {GopBytes(), 8},
      {PictureBytes({.type = 3}), 9},
      {PictureCodingExtBytes(), 9},
      {PictureCodingExtBytes({.composite = 1}), 11},
      {SeqDisplayExtBytes({.colourDescription = 1}), 12},
      {UserDataBytes(), 4},
  };
  for (const Unit& unit : units) {
    const auto whole = RunVes(unit.bytes);
    ASSERT_EQ(whole.size(), 1u);
    for (size_t length = 1; length < unit.bytes.size(); ++length) {
      SCOPED_TRACE("unit " + Describe(whole[0]) + " cut to " + std::to_string(length));
      // The copy ends exactly at the cut, so a memory checker would catch a read beyond it.
      const auto events = RunVes(std::vector<uint8_t>(unit.bytes.begin(), unit.bytes.begin() + length));
      // From fieldBytes on, only bytes that no field uses are missing, so the event has to equal
      // that of the whole unit.
      if (length < unit.fieldBytes) {
        EXPECT_TRUE(events.empty());
      } else {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(Describe(events[0]), Describe(whole[0]));
      }
    }
  }
}

// The word-at-a-time scan finds exactly the prefixes a byte-by-byte test
// finds, in data dense with zeros and ones, up to the last testable byte,
// and reads nothing past the data.
TEST(VesParser, FindsEveryPrefixAByteByByteTestFinds) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  for (int round = 0; round < test_support::Iterations(2000); ++round) {
    const uint32_t size = rng() % 200;
    // Allocated to the exact size, with one byte for an empty round, so that a memory checker sees
    // a read past the data.
    std::unique_ptr<uint8_t[]> data(new uint8_t[size ? size : 1]);
    for (uint32_t i = 0; i < size; ++i) {
      const uint32_t r = rng() % 8;
      // Half of the bytes are 0 and a quarter 1, with the rest random, so on average at least one
      // position in 16 starts a prefix, and runs of more than two zeros occur.
      data[i] = r < 4 ? 0 : r < 6 ? 1 : static_cast<uint8_t>(rng());
    }
    for (bool end : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " end " << end);
      // A prefix counts once 4 bytes from its start are there at the end of the input, or 11 while
      // more may come. With 20 bytes the last position tested is 16 or 9.
      const uint32_t need = end ? 4 : 11;
      std::vector<uint32_t> expected;
      // Written as a sum because size - need would wrap around when the data are shorter than
      // need.
      for (uint32_t p = 0; p + need <= size; ++p)
        if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1) expected.push_back(p);
      VESParser parser;
      parser.SetEndOfInput(end);
      parser.SetData(data.get(), size);
      std::vector<uint32_t> found;
      while (const uint8_t* unit = parser.FindNext()) found.push_back(static_cast<uint32_t>(unit - data.get()));
      ASSERT_EQ(found, expected);
    }
  }
}

// Passing over slices in the search changes neither the headers announced
// nor the bytes each call leaves to the caller, whatever the read sizes
// (a search that ends after passing slices counts as one that dropped them).
TEST(VesParser, PassingOverSlicesKeepsTheEventsAndTheProcessedBytes) {
  struct Run {
    std::vector<uint32_t> processed;  // per call
    std::vector<std::string> events;
  };
  // Reads bytes in steps of chunk the way a caller with a buffer does: what a call leaves
  // unprocessed is handed over again, together with the next read.
  auto run = [](const std::vector<uint8_t>& bytes, uint32_t chunk, bool passOver) {
    VesProcessor processor;
    processor.GetParser().SetPassOverSlices(passOver);
    VesRecorder recorder;
    processor.GetStream().AddListener(&recorder);
    Run result;
    size_t start = 0, end = 0;
    while (end < bytes.size()) {
      end = std::min(bytes.size(), end + chunk);
      processor.Process(static_cast<int64_t>(start), bytes.data() + start, static_cast<uint32_t>(end - start), false);
      result.processed.push_back(processor.GetProcessed());
      // Advancing by the processed bytes alone keeps a start code cut by the read in the window.
      // If a call on the first 7 bytes processes none, the next one gets the first 14, still at
      // offset 0.
      start += processor.GetProcessed();
    }
    // The rest of the last window was already given as unfinished input; giving it again as the
    // end releases a start code held back among the last ten bytes.
    processor.ProcessLast(static_cast<int64_t>(start), bytes.data() + start, static_cast<uint32_t>(end - start));
    result.events = Describe(recorder.events);
    return result;
  };
  const std::vector<uint8_t> inputs[] = {EveryHeader(), test_support::ReadTestData("ves_mpeg2.m2v")};
  for (const std::vector<uint8_t>& bytes : inputs) {
    // 7 bytes are too few for a search that needs 11, so the window has to grow before a unit can
    // be found in it.
    for (uint32_t chunk : {7u, 100u, 4096u, 65536u}) {
      SCOPED_TRACE(testing::Message() << bytes.size() << " bytes in reads of " << chunk);
      const Run plain = run(bytes, chunk, false);
      const Run passing = run(bytes, chunk, true);
      EXPECT_FALSE(plain.events.empty());
      EXPECT_EQ(passing.events, plain.events);
      EXPECT_EQ(passing.processed, plain.processed);
    }
  }
}

// Whether a search over the finder's tail and a piece finds no unit is
// what the finder itself says of the joined bytes, for a start code at
// every place around the join (inside the tail, across it, at the piece's
// start and end), of a slice and of a header, passed over or not.
TEST(VesParser, NoUnitAfterTheTailIsWhatTheFinderFindsInTheJoinedBytes) {
  struct Code {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Slices have the codes 01 to AF; B3 and 00 lie outside that range. Followed by the filler 5A,
  // the bare prefix becomes a slice too, except where it ends the data, while two zeros never
  // become a prefix.
  const Code codes[] = {
      {"none", {}},
      {"first slice", {0, 0, 1, 0x01}},
      {"last slice", {0, 0, 1, 0xAF}},
      {"sequence header", {0, 0, 1, 0xB3}},
      {"picture", {0, 0, 1, 0x00}},
      {"prefix only", {0, 0, 1}},
      {"two zeros", {0, 0}},
  };
  for (const uint32_t pieceSize : {11u, 12u, 13u, 40u, 184u}) {
    for (const Code& code : codes) {
      for (const bool passOver : {false, true}) {
        VESParser parser;
        parser.SetPassOverSlices(passOver);
        const uint32_t tail = parser.GetMinimumTail();
        const uint32_t joined = tail + pieceSize;
        for (uint32_t at = 0; at + code.bytes.size() <= joined; ++at) {
          SCOPED_TRACE(testing::Message() << code.name << " at " << at << ", piece " << pieceSize
                                          << (passOver ? ", passing over slices" : ""));
          // 0x5A is neither 0 nor 1, so the filler cannot form or complete a prefix by itself.
          std::vector<uint8_t> bytes(joined, 0x5A);
          std::copy(code.bytes.begin(), code.bytes.end(), bytes.begin() + at);
          VESParser finder;
          finder.SetPassOverSlices(passOver);
          // The end of input is not set, so a code starting in the last ten bytes is not found
          // yet, and FindsNoUnitAfter has to agree with that.
          finder.SetData(bytes.data(), joined);
          const bool finds = finder.FindNext() != nullptr;
          // The piece alone in memory, so that a read past it is caught.
          const std::vector<uint8_t> piece(bytes.begin() + tail, bytes.end());
          // The first argument points at the tail, whose length is not passed: it is taken to be
          // GetMinimumTail() bytes, the part of bytes in front of piece.
          EXPECT_EQ(parser.FindsNoUnitAfter(bytes.data(), piece.data(), pieceSize), !finds);
        }
      }
    }
  }
  VESParser parser;
  const std::vector<uint8_t> bytes(parser.GetMinimumTail() * 2, 0x5A);
  // There is no prefix in these bytes, yet the answer is false: for a piece as short as the tail,
  // false does not mean that a unit is there. A caller has to search the bytes itself then.
  EXPECT_FALSE(parser.FindsNoUnitAfter(bytes.data(), bytes.data(), parser.GetMinimumTail()));
}

// Container pieces that a finder passing over slices leaves alone (kept as
// the finder's tail without being copied) give the headers and offsets of
// one read, at every piece size.
TEST(VesParser, PiecesPassedOverGiveTheEventsOfOneRead) {
  const std::vector<uint8_t> inputs[] = {EveryHeader(), test_support::ReadTestData("ves_mpeg2.m2v")};
  for (const std::vector<uint8_t>& bytes : inputs) {
    const auto expected = Describe(RunVes(bytes));
    ASSERT_FALSE(expected.empty());
    for (uint32_t piece : {11u, 12u, 23u, 184u, 2024u}) {
      SCOPED_TRACE(testing::Message() << bytes.size() << " bytes in pieces of " << piece);
      EXPECT_EQ(Describe(RunVesInPieces(bytes, Sizes({piece}), true)), expected);
      EXPECT_EQ(Describe(RunVesInPieces(bytes, Sizes({piece}), false)), expected);
    }
    const uint64_t seed = test_support::Seed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    // Sizes from 1 to 400 also bring pieces below 11 bytes, which the fixed list leaves out.
    EXPECT_EQ(Describe(RunVesInPieces(bytes, [&rng] { return 1 + static_cast<uint32_t>(rng() % 400); }, true)),
              expected);
  }
}

TEST(VesParser, StartCodeInTheLastTenBytesWaitsForMoreData) {
  const auto bytes = Concat({std::vector<uint8_t>(20, 0xFF), PictureBytes(), std::vector<uint8_t>(2, 0xFF)});
  VesProcessor processor;
  VesRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  processor.Process(0, bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  EXPECT_TRUE(recorder.events.empty());
  // What is left to the caller is exactly the last ten bytes, the places where a prefix cannot be
  // tested yet, so the next read can begin with them and find the picture.
  EXPECT_EQ(processor.GetProcessed(), bytes.size() - 10);
}

}  // namespace
