// MPEG-4 Part 2 VOPs become entries: hand-built streams with the increment's
// wrap at each second, B-VOPs across it, sprite VOPs, not-coded VOPs, B-VOPs
// without a past reference (a cut's leading ones), and layers an encoder
// does not write (resolution 0, increments beyond the resolution, VOPs
// before any layer), indexed end to end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/sequence_mpeg4.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/tests/mpeg4_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using spl_test::Mpeg4VolFields;
using spl_test::Mpeg4VopFields;

struct Vop {
  uint32_t type;
  uint32_t increment;
  uint32_t coded = 1;
  // A layer with this resolution before the VOP (0: none).
  int32_t layerBefore = -1;
};

using Expect = index_test::ExpectedEntry;

struct Case {
  const char* name;
  uint32_t resolution;
  std::vector<Vop> vops;
  std::vector<Expect> entries;
  uint32_t sprite = 0;  // the layer's sprite_enable
  HRESULT status = S_OK;
};

// The stream, with the offset each VOP's entry should carry: the start of
// the headers before it, or its own start code.
std::vector<uint8_t> Build(const Case& c, std::vector<int64_t>* opens) {
  Mpeg4VolFields vol;
  vol.resolution = c.resolution;
  vol.sprite = c.sprite;
  // Global motion compensation is a version 2 tool.
  if (c.sprite == 2) {
    vol.isIdentifier = 1;
    vol.verid = 2;
  }
  std::vector<uint8_t> out;
  test_support::Append(out, spl_test::Mpeg4VosBytes(1));
  test_support::Append(out, spl_test::Mpeg4VoBytes());
  test_support::Append(out, spl_test::Mpeg4VideoObjectBytes());
  test_support::Append(out, spl_test::Mpeg4VolBytes(vol));
  for (size_t i = 0; i < c.vops.size(); ++i) {
    const Vop& v = c.vops[i];
    if (v.layerBefore >= 0) {
      Mpeg4VolFields again = vol;
      again.resolution = static_cast<uint32_t>(v.layerBefore);
      // A layer the parser refuses (resolution 0) is not a header to seek to.
      if (again.resolution != 0) opens->push_back(static_cast<int64_t>(out.size()));
      test_support::Append(out, spl_test::Mpeg4VolBytes(again));
    }
    if (opens->size() == i) opens->push_back(i == 0 ? 0 : static_cast<int64_t>(out.size()));
    Mpeg4VopFields f;
    f.type = v.type;
    f.increment = v.increment;
    f.coded = v.coded;
    test_support::Append(out, spl_test::Mpeg4VopBytes(f, vol));
  }
  return out;
}

class Mpeg4Vops : public testing::TestWithParam<Case> {};

TEST_P(Mpeg4Vops, BecomeNumberedTimedEntries) {
  const Case& c = GetParam();
  std::vector<int64_t> opens;
  index_test::ExpectIndexedEntries(Build(c, &opens), ".m4v", "MPEG4", opens, c.entries, c.status);
}

constexpr uint32_t I = 0, P = 1, B = 2, S = 3;

INSTANTIATE_TEST_SUITE_P(
    Streams, Mpeg4Vops,
    testing::Values(
        // The increment wraps at the resolution: 0 after 29 is a second on.
        Case{"IncrementWraps", 30, {{I, 28}, {P, 29}, {P, 0}, {P, 1}},
             {{0, 0, "I", 9'333'333}, {1, 1, "P", 9'666'666}, {2, 2, "P", 10'000'000}, {3, 3, "P", 10'333'333}}},
        // B-VOPs coded after the anchor across the wrap belong before it.
        Case{"BVopsAcrossTheWrap", 30, {{I, 27}, {P, 0}, {B, 28}, {B, 29}, {P, 3}, {B, 1}, {B, 2}},
             {{0, 0, "I", 9'000'000},
              {1, 3, "P", 10'000'000},
              {2, 1, "B", 9'333'333},
              {3, 2, "B", 9'666'666},
              {4, 6, "P", 11'000'000},
              {5, 4, "B", 10'333'333},
              {6, 5, "B", 10'666'666}}},
        // A not-coded VOP with a time of its own repeats its reference in
        // its own time slot (the decoder shows that copy): an entry.
        Case{"NotCodedVopsOfTheirOwnTime", 25, {{I, 0}, {P, 1, 0}, {P, 3}, {B, 2, 0}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 3, "P", 1'200'000}, {3, 2, "B", 800'000}}},
        // libxvid's placeholder after each B-VOP among packed ones repeats
        // the time of the reference coded before the B-VOP.
        Case{"NotCodedPlaceholdersAfterBVops", 25, {{I, 0}, {P, 2}, {B, 1}, {P, 2, 0}, {P, 4}, {B, 3}, {P, 4, 0}},
             {{0, 0, "I", 0}, {1, 2, "P", 800'000}, {2, 1, "B", 400'000}, {4, 4, "P", 1'600'000},
              {5, 3, "B", 1'200'000}}},
        // A sprite VOP in a layer without sprites is a damaged header: only
        // it is passed over, and the run says so.
        Case{"SpriteVopWithoutSprites", 25, {{I, 0}, {P, 1}, {S, 2}, {P, 3}, {I, 4}, {P, 5}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {3, 2, "P", 1'200'000}, {4, 3, "I", 1'600'000},
              {5, 4, "P", 2'000'000}},
             0, S_INDEX_DAMAGED_STREAM},
        // In a layer with global motion compensation it is a picture, whose
        // kind has no letter.
        Case{"GmcSpriteVop", 25, {{I, 0}, {P, 1}, {S, 2}, {P, 3}, {I, 4}},
             {{0, 0, "I", 0}, {1, 1, "P", 400'000}, {2, 2, "0", 800'000}, {3, 3, "P", 1'200'000},
              {4, 4, "I", 1'600'000}},
             2},
        // A layer with resolution 0 is refused: the VOPs after it are read
        // and timed with the layer before, and point at themselves.
        Case{"LayerOfResolutionZero", 30, {{I, 0}, {P, 1}, {P, 2, 1, 0}, {P, 3}},
             {{0, 0, "I", 0}, {1, 1, "P", 333'333}, {2, 2, "P", 666'666}, {3, 3, "P", 1'000'000}}},
        // A stream cut at an I-VOP: the B-VOPs coded right after it are
        // shown ahead of it and predict from a reference the stream does not
        // hold. No decoder shows them: no entries, no numbers, and their
        // bytes lead nothing.
        Case{"CutLeadingBVops", 25, {{I, 2}, {B, 0}, {B, 1}, {P, 5}, {B, 3}, {B, 4}},
             {{0, 0, "I", 800'000}, {3, 3, "P", 2'000'000}, {4, 1, "B", 1'200'000}, {5, 2, "B", 1'600'000}}},
        // With one B-VOP, and in a later group: the second I-VOP's leading
        // B-VOPs have both references.
        Case{"CutLeadingBVopThenLaterGroup", 25, {{I, 1}, {B, 0}, {P, 3}, {B, 2}, {I, 5}, {B, 4}},
             {{0, 0, "I", 400'000}, {2, 2, "P", 1'200'000}, {3, 1, "B", 800'000}, {4, 4, "I", 2'000'000},
              {5, 3, "B", 1'600'000}}},
        // A B-VOP before any reference has neither of its references.
        Case{"BVopBeforeAnyReference", 25, {{B, 0}, {I, 2}, {B, 1}, {P, 4}, {B, 3}},
             {{1, 0, "I", 800'000}, {3, 2, "P", 1'600'000}, {4, 1, "B", 1'200'000}}},
        // A P-VOP before any reference is decoded from a grey picture, which
        // is the past reference of the B-VOPs after it.
        Case{"PVopBeforeAnyReference", 25, {{P, 2}, {B, 1}, {I, 4}, {B, 3}},
             {{0, 1, "P", 800'000}, {1, 0, "B", 400'000}, {2, 3, "I", 1'600'000}, {3, 2, "B", 1'200'000}}},
        // A not-coded VOP decodes nothing and is no reference.
        Case{"NotCodedVopIsNoPastReference", 25, {{I, 1}, {P, 2, 0}, {B, 0}, {P, 4}, {B, 3}},
             {{0, 0, "I", 400'000}, {1, 1, "P", 800'000}, {3, 3, "P", 1'600'000}, {4, 2, "B", 1'200'000}}},
        // An increment beyond the resolution (the field has room for 31) is
        // more than half a second on: a wrap backwards, 1 tick after the I-VOP.
        Case{"IncrementBeyondTheResolution", 30, {{I, 0}, {P, 31}, {P, 2}},
             {{0, 0, "I", 0}, {1, 1, "P", 333'333}, {2, 2, "P", 666'666}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A VOP before any layer cannot be read: no entry; the layer's VOPs are
// indexed from the headers that open the stream.
TEST(Mpeg4Vops, BeforeAnyLayerAreSkipped) {
  Mpeg4VolFields vol;
  Mpeg4VopFields vop;
  std::vector<uint8_t> out = spl_test::Mpeg4VosBytes(1);
  test_support::Append(out, spl_test::Mpeg4VoBytes());
  test_support::Append(out, spl_test::Mpeg4VopBytes(vop, vol));
  test_support::Append(out, spl_test::Mpeg4VideoObjectBytes());
  test_support::Append(out, spl_test::Mpeg4VolBytes(vol));
  test_support::Append(out, spl_test::Mpeg4VopBytes(vop, vol));
  vop.type = P;
  vop.increment = 1;
  test_support::Append(out, spl_test::Mpeg4VopBytes(vop, vol));
  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("s.m4v"), out);
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, dir.File("s.m4v"), dir.File("s.vlmix")), S_OK);
  const index_test::MixFile mix = index_test::ReadMix(dir.File("s.vlmix"));
  ASSERT_EQ(mix.entries.size(), 2u);
  EXPECT_EQ(mix.entries[0].offset, 0);
  EXPECT_EQ(index_test::TypeText(mix.entries[0]), "I");
  EXPECT_EQ(mix.entries[1].time, 400'000);
}

// The builder itself never divides by a resolution of 0, whatever layer it
// is handed: it keeps the one in force (100 ticks per second at the start).
TEST(Mpeg4Vops, LayerOfResolutionZeroKeepsTheResolutionInForce) {
  Mpeg4VolFields fields;
  fields.resolution = 10;
  const std::vector<uint8_t> layerBytes = spl_test::Mpeg4VolBytes(fields);
  SPL_MPEG4::MPEG4HdrVidObjLayer layer;
  ASSERT_TRUE(layer.Parse(layerBytes.data(), static_cast<uint32_t>(layerBytes.size())));
  SPL_MPEG4::MPEG4HdrVidObjLayer zero = layer;
  zero.vop_time_increment_resolution = 0;

  CSequenceMPEG4 builder(SPL::StreamID{}, nullptr);
  builder.SetMode(1);
  builder.OnMpeg4Vol(0, zero);
  Mpeg4VopFields vop;
  for (uint32_t increment : {0u, 5u}) {
    vop.increment = increment;
    const std::vector<uint8_t> bytes = spl_test::Mpeg4VopBytes(vop, fields);
    SPL_MPEG4::MPEG4HdrVidObjPlane header;
    ASSERT_TRUE(header.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), layer));
    builder.OnMpeg4Vop(100 * increment, header, kMissingTime);
    vop.type = P;
  }
  builder.FlushLastGroup();
  ASSERT_EQ(builder.GetEntries().size(), 2u);
  EXPECT_EQ(builder.GetEntries()[1].displayTime, 500'000);  // 5 ticks of 1/100 s
}

}  // namespace
