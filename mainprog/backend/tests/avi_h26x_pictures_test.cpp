// The slots H.264 and H.263 pictures in AVI are shown in: chunk slots in
// decoding order handed out in display order, a dropped frame's slot
// going where FFmpeg's times put it.

#include <gtest/gtest.h>

#include "mainprog/backend/sources/avi_h26x_pictures.h"

namespace {

struct SlotCase {
  const char* name;
  std::vector<uint32_t> slots;  // per chunk in decoding order
  std::vector<uint32_t> ranks;  // display rank per chunk
  std::vector<uint32_t> shown;  // slot per display rank
};

class ShownSlotsTest : public testing::TestWithParam<SlotCase> {};

TEST_P(ShownSlotsTest, HandsTheSlotsOutInDisplayOrder) {
  EXPECT_EQ(ShownSlots(GetParam().slots, GetParam().ranks), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownSlotsTest,
    testing::Values(
        SlotCase{"Empty", {}, {}, {}},
        // Without reordering each picture keeps its chunk's slot, drops too.
        SlotCase{"NoReorderWithDrops", {0, 2, 3, 5, 9}, {0, 1, 2, 3, 4}, {0, 2, 3, 5, 9}},
        // I P B P B: one picture held back.
        SlotCase{"TwoBConstantRate", {0, 1, 2, 3, 4}, {0, 2, 1, 4, 3}, {0, 1, 2, 3, 4}},
        // Frame 1 dropped after the IDR of I P B B P B B: FFmpeg shows the
        // pictures 0 2 3 4 5 6 7 frames after the first.
        SlotCase{"TwoBDroppedAfterIdr", {0, 2, 4, 5, 6, 7, 8}, {0, 3, 1, 2, 6, 4, 5}, {1, 3, 4, 5, 6, 7, 8}},
        // B-pyramid I P B b b: two held back.
        SlotCase{"PyramidConstantRate", {0, 1, 2, 3, 4}, {0, 4, 2, 1, 3}, {0, 1, 2, 3, 4}}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

}  // namespace
