// MPEG-1/2 video pictures become entries: hand-built streams with the cases
// encoders rarely write (field pictures, repeated fields, D pictures,
// reserved frame rates, wild temporal references), indexed end to end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/sequence_mpeg2.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/tests/ves_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"

namespace {

struct Pic {
  uint32_t tr;
  uint32_t type;
  uint32_t structure = 3;  // frame picture
  uint32_t tff = 0, rff = 0, progressiveFrame = 1;
  bool gop = false;  // a GOP header opens it
  bool openGop = false;  // that GOP header (or the first) says closed_gop 0
  // The type the f_codes of its coding extension say, for a damaged type
  // (an intact one's own).
  uint32_t fCodesOf = 0;
};

using Expect = index_test::ExpectedEntry;

struct Case {
  const char* name;
  uint32_t frameRateCode;
  uint32_t progressiveSequence;
  std::vector<Pic> pics;
  std::vector<Expect> entries;
  HRESULT status = S_OK;
  bool mpeg1 = false;  // no extensions
};

// The stream, with the offset each picture's entry should carry: the first
// header of the group that opens it, or its own picture header.
std::vector<uint8_t> Build(const Case& c, std::vector<int64_t>* opens) {
  spl_test::SeqHdrFields seq;
  seq.frameRateCode = c.frameRateCode;
  spl_test::SeqExtFields ext;
  ext.progressive = c.progressiveSequence;
  std::vector<uint8_t> out;
  int64_t open = 0;
  test_support::Append(out, spl_test::SeqHdrBytes(seq));
  if (!c.mpeg1) test_support::Append(out, spl_test::SeqExtBytes(ext));
  for (size_t i = 0; i < c.pics.size(); ++i) {
    const Pic& p = c.pics[i];
    if (p.gop || i == 0) {
      if (i != 0) open = static_cast<int64_t>(out.size());
      spl_test::GopFields gop;
      gop.closed = p.openGop ? 0 : 1;
      test_support::Append(out, spl_test::GopBytes(gop));
    } else if (i != 0) {
      open = static_cast<int64_t>(out.size());
    }
    opens->push_back(open);
    spl_test::PictureFields picture;
    picture.temporalReference = p.tr;
    picture.type = p.type;
    test_support::Append(out, spl_test::PictureBytes(picture));
    spl_test::PictureCodingExtFields coding;
    // 15: no motion vectors of that direction (forward, then backward).
    const uint32_t role = p.fCodesOf ? p.fCodesOf : p.type;
    if (role == 2 || role == 3) coding.fCode[0] = coding.fCode[1] = 1;
    if (role == 3) coding.fCode[2] = coding.fCode[3] = 1;
    coding.structure = p.structure;
    coding.topFieldFirst = p.tff;
    coding.repeatFirstField = p.rff;
    coding.progressiveFrame = p.progressiveFrame;
    if (!c.mpeg1) test_support::Append(out, spl_test::PictureCodingExtBytes(coding));
    test_support::Append(out, spl_test::SliceBytes(1));
    test_support::Append(out, spl_test::SliceBytes(2));
  }
  test_support::Append(out, spl_test::SequenceEndBytes());
  return out;
}

class Mpeg2Pictures : public testing::TestWithParam<Case> {};

TEST_P(Mpeg2Pictures, BecomeNumberedTimedEntries) {
  const Case& c = GetParam();
  std::vector<int64_t> opens;
  index_test::ExpectIndexedEntries(Build(c, &opens), ".m2v", nullptr, opens, c.entries, c.status);
}

constexpr uint32_t I = 1, P = 2, B = 3, D = 4;
constexpr uint32_t kTop = 1, kBottom = 2;

INSTANTIATE_TEST_SUITE_P(
    Streams, Mpeg2Pictures,
    testing::Values(
        // Frame pictures: B pictures shown before the P they follow.
        Case{"Reordered", 3, 1, {{0, I}, {3, P}, {1, B}, {2, B}},
             {{0, 0, "I", 0}, {1, 3, "P", 1'200'000}, {2, 1, "B", 400'000}, {3, 2, "B", 800'000}}},
        // The second field of each frame adds no entry; the frame lasts one
        // frame period.
        Case{"FieldPairs", 3, 0,
             {{0, I, kTop, 1, 0, 0}, {0, P, kBottom, 1, 0, 0}, {1, P, kTop, 1, 0, 0}, {1, P, kBottom, 1, 0, 0}},
             {{0, 0, "I", 0}, {2, 1, "P", 400'000}}},
        // 24 frames/s, progressive sequence, repeat_first_field with
        // top_field_first: three frame periods.
        Case{"RepeatFirstFieldTopFirst", 2, 1, {{0, I, 3, 1, 1, 1}, {1, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 1'250'000}}},
        Case{"RepeatFirstFieldBottomFirst", 2, 1, {{0, I, 3, 0, 1, 1}, {1, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 833'333}}},
        // An interlaced sequence repeats one field: one and a half periods.
        Case{"RepeatFirstFieldInterlaced", 3, 0, {{0, I, 3, 1, 1, 1}, {1, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 600'000}}},
        // A picture header whose coding type no picture can have (D, which
        // MPEG-2 forbids, or a reserved value) is damage, and the run says
        // so; with its picture coding extension a decoder still shows the
        // picture, typed as its f_codes say, so it keeps its entry, of that
        // type, in its display place.
        Case{"DPicture", 3, 1, {{0, I}, {1, D, 3, 0, 0, 1, false, false, P}, {2, P}, {0, I, 3, 0, 0, 1, true}, {1, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}, {3, 3, "I", 1'200'000},
              {4, 4, "P", 1'600'000}},
             S_INDEX_DAMAGED_STREAM},
        Case{"CodingType0", 3, 1, {{0, I}, {3, P}, {1, 0, 3, 0, 0, 1, false, false, B}, {2, B}, {4, P}},
             {{0, 0, "I", 0}, {1, 3, "P", 1'200'000}, {2, 1, "B", 400'000}, {3, 2, "B", 800'000},
              {4, 4, "P", 1'600'000}},
             S_INDEX_DAMAGED_STREAM},
        Case{"CodingType5", 3, 1, {{0, I}, {3, P}, {1, B}, {2, 5, 3, 0, 0, 1, false, false, B}, {4, P}},
             {{0, 0, "I", 0}, {1, 3, "P", 1'200'000}, {2, 1, "B", 400'000}, {3, 2, "B", 800'000},
              {4, 4, "P", 1'600'000}},
             S_INDEX_DAMAGED_STREAM},
        Case{"CodingType6", 3, 1, {{0, I}, {1, 6, 3, 0, 0, 1, false, false, P}, {2, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}, S_INDEX_DAMAGED_STREAM},
        Case{"CodingType7", 3, 1, {{0, I}, {1, 7, 3, 0, 0, 1, false, false, P}, {2, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 2, "P", 800'000}}, S_INDEX_DAMAGED_STREAM},
        // A group-opening I picture typed 0: all its f_codes are 15.
        Case{"CodingType0OpeningAGroup", 3, 1, {{0, I}, {1, P}, {0, 0, 3, 0, 0, 1, true, false, I}, {1, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 2, "I", 800'000}, {3, 3, "P", 1'200'000}},
             S_INDEX_DAMAGED_STREAM},
        // The damaged picture of a field pair is one entry; a damaged second
        // field adds none.
        Case{"DamagedFirstField", 3, 0,
             {{0, I, kTop, 1, 0, 0}, {0, I, kBottom, 1, 0, 0}, {1, 5, kTop, 1, 0, 0, false, false, P},
              {1, P, kBottom, 1, 0, 0}, {2, P, kTop, 1, 0, 0}, {2, 0, kBottom, 1, 0, 0, false, false, P}},
             {{0, 0, "I", 0}, {2, 1, "P", 400'000}, {4, 2, "P", 800'000}},
             S_INDEX_DAMAGED_STREAM},
        // MPEG-1 has no picture coding extension: a decoder shows nothing of
        // such a picture, and only its header is passed over.
        Case{"Mpeg1CodingType5", 3, 1, {{0, I}, {3, P}, {1, B}, {2, 5}, {4, P}},
             {{0, 0, "I", 0}, {1, 2, "P", 800'000}, {2, 1, "B", 400'000}, {4, 3, "P", 1'200'000}},
             S_INDEX_DAMAGED_STREAM, true},
        // A stream cut before an I picture of an open group: the B pictures
        // coded after it before the next reference are shown ahead of it
        // from a picture the stream does not hold; no decoder shows them,
        // so they are no entries and the I picture is picture 0.
        Case{"CutOpenGroupLeadingB", 3, 1, {{2, I, 3, 0, 0, 1, true, true}, {0, B}, {1, B}, {5, P}, {3, B}, {4, B}},
             {{0, 0, "I", 0}, {3, 3, "P", 1'200'000}, {4, 1, "B", 400'000}, {5, 2, "B", 800'000}}},
        Case{"Mpeg1CutOpenGroupLeadingB", 3, 1, {{2, I, 3, 0, 0, 1, true, true}, {0, B}, {1, B}, {5, P}, {3, B}, {4, B}},
             {{0, 0, "I", 0}, {3, 3, "P", 1'200'000}, {4, 1, "B", 400'000}, {5, 2, "B", 800'000}},
             S_OK, true},
        // In a closed group they predict from the I picture alone and are shown.
        Case{"CutClosedGroupLeadingB", 3, 1, {{2, I, 3, 0, 0, 1, true}, {0, B}, {1, B}, {5, P}, {3, B}, {4, B}},
             {{0, 2, "I", 800'000}, {1, 0, "B", 0}, {2, 1, "B", 400'000}, {3, 5, "P", 2'000'000},
              {4, 3, "B", 1'200'000}, {5, 4, "B", 1'600'000}}},
        // After the stream's first references an open group's leading B
        // pictures have the pictures they predict from.
        Case{"LaterOpenGroupLeadingB", 3, 1, {{0, I}, {1, P}, {2, I, 3, 0, 0, 1, true, true}, {0, B}, {1, B}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 4, "I", 1'600'000}, {3, 2, "B", 800'000},
              {4, 3, "B", 1'200'000}}},
        // Reserved frame-rate codes time pictures at the default period.
        Case{"FrameRateCode0", 0, 1, {{0, I}, {1, P}, {2, P}},
             {{0, 0, "I", 0}, {1, 1, "P", 333'333}, {2, 2, "P", 666'666}}},
        Case{"FrameRateCode14", 14, 1, {{0, I}, {1, P}}, {{0, 0, "I", 0}, {1, 1, "P", 333'333}}},
        // FFmpeg's unofficial code 13: 15 Hz.
        Case{"FrameRateCode13", 13, 1, {{0, I}, {1, P}}, {{0, 0, "I", 0}, {1, 1, "P", 666'667}}},
        // A temporal reference 300 ahead is clamped into the window: it is
        // shown last. One 300 behind is dated backwards from the group's start.
        Case{"TemporalReferenceJumps", 3, 1, {{0, I}, {300, P}, {1, P}, {300, I, 3, 0, 0, 1, true}, {0, P}},
             {{0, 0, "I", 0}, {1, 2, "P", 800'000}, {2, 1, "P", 400'000}, {3, 4, "I", 1'200'000},
              {4, 3, "P", 800'000}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

struct RateCase {
  uint8_t code, extensionN, extensionD;
  SPL::PicturePeriod period;
};

class FramePeriod : public testing::TestWithParam<RateCase> {};

// Exact: a period cut to whole 100 ns units drifts by the cut-off part of
// every picture.
TEST_P(FramePeriod, OfEveryFrameRateCode) {
  const RateCase& c = GetParam();
  EXPECT_EQ(CSequenceMPEG2::FramePeriodOf(c.code, c.extensionN, c.extensionD), c.period);
}

using SPL::PicturePeriod;

INSTANTIATE_TEST_SUITE_P(
    Codes, FramePeriod,
    testing::Values(RateCase{0, 0, 0, 333'333}, RateCase{1, 0, 0, PicturePeriod::OfRate(24'000, 1001)},
                    RateCase{2, 0, 0, PicturePeriod::OfRate(24, 1)}, RateCase{3, 0, 0, 400'000},
                    RateCase{4, 0, 0, PicturePeriod::OfRate(30'000, 1001)}, RateCase{5, 0, 0, PicturePeriod::OfRate(30, 1)},
                    RateCase{7, 0, 0, PicturePeriod::OfRate(60'000, 1001)}, RateCase{8, 0, 0, PicturePeriod::OfRate(60, 1)},
                    // FFmpeg's unofficial codes.
                    RateCase{9, 0, 0, PicturePeriod::OfRate(15, 1)}, RateCase{10, 0, 0, 2'000'000},
                    RateCase{11, 0, 0, 1'000'000}, RateCase{12, 0, 0, PicturePeriod::OfRate(12, 1)},
                    RateCase{13, 0, 0, PicturePeriod::OfRate(15, 1)}, RateCase{14, 0, 0, 333'333},
                    RateCase{15, 0, 0, 333'333},
                    // The sequence extension scales the rate by (n + 1) / (d + 1).
                    RateCase{4, 0, 1, PicturePeriod::OfRate(15'000, 1001)}, RateCase{3, 0, 1, 800'000},
                    RateCase{3, 1, 0, 200'000}, RateCase{1, 0, 31, PicturePeriod::OfRate(750, 1001)}),
    [](const testing::TestParamInfo<RateCase>& info) {
      return "Code" + std::to_string(info.param.code) + "N" + std::to_string(info.param.extensionN) + "D" +
             std::to_string(info.param.extensionD);
    });

}  // namespace
