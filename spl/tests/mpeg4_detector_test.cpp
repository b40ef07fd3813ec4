/*
 * Checks when the stream probe accepts a buffer as MPEG-4 video, which layer it then reports, and
 * where it tells the caller to resume after a failed try. The buffers are units from the builder
 * joined in stream order, so each case differs only in which units it has and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/tests/mpeg4_builder.h"

namespace {

using namespace spl_test;
using SPL_MPEG4::MPEG4StreamDescriptor;

Mpeg4VopFields Vop(uint32_t type) {
  Mpeg4VopFields f;
  f.type = type;
  f.dataBytes = 40;
  return f;
}

struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool detected;
};

class Mpeg4Probe : public testing::TestWithParam<ProbeCase> {};

// The return value and the state kept in the probe must agree.
TEST_P(Mpeg4Probe, Detects) {
  MPEG4StreamDescriptor probe;
  EXPECT_EQ(probe.Detect(GetParam().data.data(), static_cast<uint32_t>(GetParam().data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
}

// Detection needs an I-VOP somewhere after a layer; either one alone, or the two in reverse order,
// is not enough. For NoData the pointer may be null, with size 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mpeg4Probe,
    testing::Values(
        ProbeCase{"IVopAfterALayer", Concat({Mpeg4VolBytes({}), Mpeg4VopBytes(Vop(0), {})}), true},
        ProbeCase{"IVopAfterUserDataAndGov",
                  Concat({Mpeg4VosBytes(1), Mpeg4VoBytes(), Mpeg4VideoObjectBytes(), Mpeg4VolBytes({}),
                          Mpeg4UserDataBytes(), Mpeg4GovBytes(0, 0, 0, 1, 0), Mpeg4VopBytes(Vop(0), {})}),
                  true},
        ProbeCase{"OnlyPAndBVopsAfterTheLayer",
                  Concat({Mpeg4VolBytes({}), Mpeg4VopBytes(Vop(1), {}), Mpeg4VopBytes(Vop(2), {}),
                          Mpeg4VopBytes(Vop(1), {})}),
                  false},
        ProbeCase{"IVopWithoutALayer", Concat({Mpeg4VoBytes(), Mpeg4GovBytes(0, 0, 0, 1, 0), Mpeg4VopBytes(Vop(0), {})}),
                  false},
        ProbeCase{"LayerAtTheEndOfTheData", Concat({Mpeg4VopBytes(Vop(0), {}), Mpeg4VolBytes({})}), false},
        ProbeCase{"NoData", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A layer without a verid of its own takes the visual object's: read as
// version 1 it would lose quarter_sample.
TEST(Mpeg4Probe, ReadsTheLayerWithTheVisualObjectBeforeIt) {
  Mpeg4VoFields vo;
  vo.isIdentifier = 1;
  vo.verid = 2;
  Mpeg4VolFields vol;
  vol.isIdentifier = 0;
  vol.quarterSample = 1;
  // Differs from the builder's default of 1 and lies after quarter_sample, so checking it also
  // shows that the reader is still in step there.
  vol.resyncDisable = 0;
  // The 2 is passed explicitly: without an identifier the one-argument overload would build a
  // version 1 layer, which has no quarter_sample bit.
  const auto data = Concat({Mpeg4VoBytes(vo), Mpeg4VolBytes(vol, 2), Mpeg4VopBytes(Vop(0), vol)});
  MPEG4StreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(data.data(), static_cast<uint32_t>(data.size())));
  EXPECT_EQ(probe.GetVidObjLayer().video_object_layer_verid, 2);
  EXPECT_EQ(probe.GetVidObjLayer().quarter_sample, 1);
  EXPECT_EQ(probe.GetVidObjLayer().resync_marker_disable, 0);
}

// Data that ends inside the layer: the caller keeps the layer for the next try.
TEST(Mpeg4Probe, ResumesAtALayerTheDataCuts) {
  Mpeg4VolFields vol;
  vol.quantType = 1;
  // The matrix makes the layer unit 79 bytes long, so cutting 40 bytes below leaves 39 and ends
  // inside the matrix.
  vol.intraMatrix = std::vector<uint8_t>(64, 16);
  const auto layer = Mpeg4VolBytes(vol);
  const auto data = Concat({std::vector<uint8_t>(300, 0x55), Mpeg4UserDataBytes(), layer});
  MPEG4StreamDescriptor probe;
  EXPECT_FALSE(probe.Detect(data.data(), static_cast<uint32_t>(data.size() - 40)));
  // The position is that of the layer's start code, 300 + 11 = 311, not of the user data before
  // it.
  EXPECT_EQ(probe.GetResumePos(), data.data() + data.size() - layer.size());
  // Without any layer the last 100 bytes are kept.
  EXPECT_FALSE(probe.Detect(data.data(), 300));
  // The first 300 bytes are filler without a start code, so 300 - 100 = 200. The same probe is
  // used again, so the position from the first call must not remain.
  EXPECT_EQ(probe.GetResumePos(), data.data() + 200);
}

}  // namespace
