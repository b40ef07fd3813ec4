// VC-1 advanced-profile pictures become entries: hand-built streams (FFmpeg
// has no VC-1 encoder) with every picture type, field pairs and the frame
// rate fields, indexed end to end.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "indexbuilder/sequence_vc1.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/tests/vc1_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using spl_test::Vc1Picture;
using spl_test::Vc1Plane;
using spl_test::Vc1Seq;

enum Kind { I, P, B, BI, Skipped, PairIP, PairPP, PairBB, PairBIB };

// A picture of the kind with the bitplanes its type codes (raw, each).
Vc1Picture PictureOf(Kind kind) {
  Vc1Picture p;
  const auto planes = [&p](size_t count) {
    for (auto& layer : p.layer) layer.planes.assign(count, Vc1Plane{});
  };
  switch (kind) {
    case I: p.ptype = SPL_VC1::Ptype_I; planes(1); break;
    case P: p.ptype = SPL_VC1::Ptype_P; planes(1); break;
    case B: p.ptype = SPL_VC1::Ptype_B; planes(2); break;
    case BI: p.ptype = SPL_VC1::Ptype_BI; planes(1); break;
    case Skipped: p.ptype = SPL_VC1::Ptype_Skipped; break;
    default:
      // Field pairs: fptype 1 I/P, 3 P/P, 4 B/B, 6 BI/B.
      p.fcm = SPL_VC1::Fcm_FieldInterlace;
      p.fptype = kind == PairIP ? 1 : kind == PairPP ? 3 : kind == PairBB ? 4 : 6;
      p.refdist = 0;
      break;
  }
  return p;
}

using Expect = index_test::ExpectedEntry;

struct Case {
  const char* name;
  std::function<void(Vc1Seq&)> sequence;
  std::vector<Kind> pics;
  std::vector<Expect> entries;
};

void Progressive(Vc1Seq&) {}
void Interlaced(Vc1Seq& s) { s.interlace = 1; }
// display_ext with FRAMERATENR/DR.
std::function<void(Vc1Seq&)> FrameRate(uint32_t nr, uint32_t dr) {
  return [=](Vc1Seq& s) {
    s.displayExt = 1;
    s.framerateFlag = 1;
    s.frameRateNr = nr;
    s.frameRateDr = dr;
  };
}

class Vc1Pictures : public testing::TestWithParam<Case> {};

TEST_P(Vc1Pictures, BecomeNumberedTimedEntries) {
  const Case& c = GetParam();
  Vc1Seq seq;
  c.sequence(seq);
  const spl_test::Vc1EntryPoint ep;
  std::vector<uint8_t> bytes = spl_test::Vc1SequenceBytes(seq);
  test_support::Append(bytes, spl_test::Vc1EntryPointBytes(seq, ep));
  std::vector<int64_t> opens;
  for (Kind kind : c.pics) {
    opens.push_back(opens.empty() ? 0 : static_cast<int64_t>(bytes.size()));
    test_support::Append(bytes, spl_test::Vc1PictureBytes(seq, ep, PictureOf(kind)));
  }
  test_support::Append(bytes, spl_test::Vc1EndOfSequenceBytes());

  index_test::ExpectIndexedEntries(bytes, ".vc1", "VC1", opens, c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Vc1Pictures,
    testing::Values(
        // An anchor is shown after the B pictures coded after it. Without a
        // frame rate, 288 coded lines give 25 pictures/s.
        Case{"AnchorsAfterTheirBPictures", Progressive, {I, P, B, B, P, B},
             {{0, 0, "I", 0},
              {1, 3, "P", 1'200'000},
              {2, 1, "B", 400'000},
              {3, 2, "B", 800'000},
              {4, 5, "P", 2'000'000},
              {5, 4, "B", 1'600'000}}},
        // BI pictures are shown as B pictures, skipped ones as P pictures.
        Case{"BiAndSkipped", Progressive, {I, P, BI, Skipped, B},
             {{0, 0, "I", 0}, {1, 2, "P", 800'000}, {2, 1, "B", 400'000}, {3, 4, "P", 1'600'000},
              {4, 3, "B", 1'200'000}}},
        // An I picture opens a group, with the B pictures shown before it.
        Case{"IPictureOpensAGroup", Progressive, {I, P, B, I, B, P},
             {{0, 0, "I", 0},
              {1, 2, "P", 800'000},
              {2, 1, "B", 400'000},
              {3, 4, "I", 1'600'000},
              {4, 3, "B", 1'200'000},
              {5, 5, "P", 2'000'000}}},
        // 30000/1001 pictures/s.
        Case{"FrameRateFields", FrameRate(3, 2), {I, P, P},
             {{0, 0, "I", 0}, {1, 1, "P", 333'667}, {2, 2, "P", 667'333}}},
        // A field pair is one picture of the type of its first field.
        Case{"FieldPairs", Interlaced, {PairIP, PairPP, PairBB, PairBIB, PairPP},
             {{0, 0, "I", 0},
              {1, 3, "P", 1'200'000},
              {2, 1, "B", 400'000},
              {3, 2, "B", 800'000},
              {4, 4, "P", 1'600'000}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A picture before the first entry point cannot be read: it is no entry.
TEST(Vc1Pictures, BeforeTheEntryPointAreSkipped) {
  const Vc1Seq seq;
  const spl_test::Vc1EntryPoint ep;
  std::vector<uint8_t> bytes = spl_test::Vc1SequenceBytes(seq);
  test_support::Append(bytes, spl_test::Vc1PictureBytes(seq, ep, PictureOf(I)));
  test_support::Append(bytes, spl_test::Vc1EntryPointBytes(seq, ep));
  test_support::Append(bytes, spl_test::Vc1PictureBytes(seq, ep, PictureOf(I)));
  test_support::Append(bytes, spl_test::Vc1PictureBytes(seq, ep, PictureOf(P)));
  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("s.vc1"), bytes);
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, dir.File("s.vc1"), dir.File("s.vlmix")), S_OK);
  const index_test::MixFile mix = index_test::ReadMix(dir.File("s.vlmix"));
  ASSERT_EQ(mix.entries.size(), 2u);
  // The sequence header is not repeated before the picture: the entry
  // point is where a player can start.
  EXPECT_EQ(mix.entries[0].offset, 0);
  EXPECT_EQ(mix.entries[0].number, 0);
  EXPECT_EQ(mix.entries[1].time, 400'000);
}

struct PeriodCase {
  const char* name;
  std::function<void(Vc1Seq&)> sequence;
  SPL::PicturePeriod period;
};

class Vc1FramePeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(Vc1FramePeriod, OfASequenceLayer) {
  Vc1Seq seq;
  GetParam().sequence(seq);
  const std::vector<uint8_t> bytes = spl_test::Vc1SequenceBytes(seq);
  SPL_VC1::VC1HdrSequenceLayer layer;
  ASSERT_TRUE(layer.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(CSequenceVC1::FramePeriodOf(layer), GetParam().period);
}

// FRAMERATEEXP: (exp + 1) / 32 pictures/s.
std::function<void(Vc1Seq&)> FrameRateExp(uint32_t exp) {
  return [=](Vc1Seq& s) {
    s.displayExt = 1;
    s.framerateFlag = 1;
    s.framerateInd = 1;
    s.frameRateExp = exp;
  };
}
std::function<void(Vc1Seq&)> CodedLines(uint32_t lines) {
  return [=](Vc1Seq& s) { s.maxCodedHeight = lines / 2 - 1; };
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Vc1FramePeriod,
    testing::Values(PeriodCase{"NoRate288Lines", CodedLines(288), 400'000},
                    PeriodCase{"NoRate576Lines", CodedLines(576), 400'000},
                    PeriodCase{"NoRate480Lines", CodedLines(480), 333'666},
                    PeriodCase{"Rate24", FrameRate(1, 1), SPL::PicturePeriod::OfRate(24, 1)},
                    PeriodCase{"Rate25", FrameRate(2, 1), 400'000},
                    PeriodCase{"Rate30000Over1001", FrameRate(3, 2), SPL::PicturePeriod::OfRate(30'000, 1001)},
                    PeriodCase{"Rate72", FrameRate(7, 1), SPL::PicturePeriod::OfRate(72, 1)},
                    PeriodCase{"ReservedRateCode", FrameRate(0, 1), 400'000},
                    PeriodCase{"ReservedDivisorCode", FrameRate(2, 3), 400'000},
                    PeriodCase{"RateExponent0", FrameRateExp(0), 320'000'000},
                    PeriodCase{"RateExponent31", FrameRateExp(31), 10'000'000},
                    PeriodCase{"RateExponent63", FrameRateExp(63), 5'000'000},
                    PeriodCase{"RateExponentMax", FrameRateExp(65535), SPL::PicturePeriod::OfRate(65'536, 32)}),
    [](const testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

}  // namespace
