// Pictures without a presentation stamp take the decoding stamp of the
// packet that lets them out of a decoder holding pictures back to reorder
// them, as FFmpeg's best-effort times give them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/release_stamps.h"

namespace {

constexpr int64_t kNone = kMissingTime;

struct Coded {
  int32_t number;  // display order
  int64_t pts;
  int64_t dts;
};

struct ReleaseCase {
  const char* name;
  size_t held;  // the sequence's own count, before the group's reordering
  std::vector<Coded> coded;  // coding order
  std::vector<int64_t> nextDecodeTimes;  // the next group's packets
  std::vector<int64_t> stamps;  // every picture's afterwards, in coding order
};

class ReleasedGroups : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleasedGroups, TakeTheDecodingStampOfTheReleasingPacket) {
  const ReleaseCase& c = GetParam();
  GOPBase gop;
  for (const Coded& coded : c.coded) {
    auto picture = std::make_unique<PictureBase>(coded.number);
    picture->presentationTime = coded.pts;
    picture->decodeTime = coded.dts;
    gop.AddPicture(std::move(picture));
  }
  ReleaseStamps releases;
  releases.HoldAtLeast(c.held);
  releases.Stamp(gop, c.nextDecodeTimes);
  std::vector<int64_t> stamps;
  for (size_t i = 0; const PictureBase* picture = gop.GetAt(i); ++i) stamps.push_back(picture->presentationTime);
  EXPECT_EQ(stamps, c.stamps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleasedGroups,
    testing::Values(
        // I P B B P B B: a reference comes out when the next one is decoded,
        // a B picture at once (its own packet, without a stamp: none). The
        // P picture after the gap takes the next P's decoding time, not
        // the one counted from the picture before.
        ReleaseCase{"TwoBPictures",
                    0,
                    {{0, 100, 90}, {3, 130, 100}, {1, kNone, kNone}, {2, 120, 120}, {6, kNone, kNone},
                     {4, 140, 140}, {5, kNone, kNone}, {9, 190, 180}, {7, kNone, kNone}, {8, kNone, kNone}},
                    {250},
                    {100, 130, kNone, 120, 180, 140, kNone, 190, kNone, kNone}},
        // The last reference is let out by the next group's first packet.
        ReleaseCase{"LastReferenceByNextGroup", 0, {{0, 100, 90}, {2, kNone, kNone}, {1, 110, 110}}, {130},
                    {100, 130, 110}},
        // Two still held at the end: the next group's unstamped first
        // packet lets out the earlier, its second packet the last P picture.
        ReleaseCase{"HeldPastAnUnstampedIntra",
                    2,
                    {{0, 100, 80}, {4, kNone, kNone}, {2, 120, 90}, {1, 110, 110}, {3, 130, 130}},
                    {kNone, 150},
                    {100, 150, 120, 110, 130}},
        // A pyramid holds two: the reference B picture is let out by the
        // B picture after it; the last P picture is still held when the
        // stream ends, drained without a packet.
        ReleaseCase{"Pyramid",
                    2,
                    {{0, 100, 80}, {4, 140, 90}, {2, kNone, 100}, {1, 110, 110}, {3, 130, 130},
                     {8, kNone, 140}, {6, kNone, 150}, {5, 150, 150}, {7, 170, 170}},
                    {},
                    {100, 140, 130, 110, 130, kNone, 170, 150, 170}},
        // Without reordering every picture is let out by its own packet:
        // an unstamped one stays without.
        ReleaseCase{"NoReordering", 0, {{0, 100, 100}, {1, kNone, kNone}, {2, 120, 120}}, {130},
                    {100, kNone, 120}}),
    [](const testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

}  // namespace
