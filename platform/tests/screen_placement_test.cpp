// A window put back where it was left lies wholly inside the work area.
#include <gtest/gtest.h>

#include "platform/gui/screen_placement.h"

namespace {

// `wanted` and `expected` are top-left corners in the same coordinates as `area`, whose own corner
// need not be at 0, 0.
struct PlacementCase {
  const char* name;
  QRect area;
  QSize outer;
  QPoint wanted, expected;
};

class KeepInsideAreaCases : public testing::TestWithParam<PlacementCase> {};

TEST_P(KeepInsideAreaCases, MovesTheWindowTheLeastOntoTheArea) {
  const auto& c = GetParam();
  EXPECT_EQ(KeepInsideArea(c.area, c.outer, c.wanted), c.expected);
}

// The furthest corner that fits is area start plus area size minus window size: 1024 - 680 = 344
// and 768 - 420 = 348, or 1920 + 1280 - 680 = 2520 on the second screen. For an area that is too
// small this falls below the start, 640 - 680 = -40, and the start wins. In FarAway, 2147483000 +
// 680 exceeds a 32-bit int, so an edge summed in int would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepInsideAreaCases,
    testing::Values(PlacementCase{"Inside", {0, 0, 1920, 1080}, {680, 420}, {611, 300}, {611, 300}},
                    // Left at 611 as stored on a 1920-wide display, on a 1024-wide one.
                    PlacementCase{"PastTheRightEdge", {0, 0, 1024, 768}, {680, 420}, {611, 300}, {344, 300}},
                    PlacementCase{"PastTheBottom", {0, 0, 1024, 768}, {680, 420}, {10, 700}, {10, 348}},
                    PlacementCase{"AboveAndLeft", {0, 0, 1024, 768}, {680, 420}, {-50, -20}, {0, 0}},
                    PlacementCase{"TouchingTheCorner", {0, 0, 1024, 768}, {680, 420}, {344, 348}, {344, 348}},
                    PlacementCase{"LargerThanTheArea", {0, 0, 640, 400}, {680, 420}, {300, 300}, {0, 0}},
                    PlacementCase{"SecondScreenWithPanel", {1920, 30, 1280, 994}, {680, 420}, {3000, 900},
                                  {2520, 604}},
                    PlacementCase{"FarAway", {0, 0, 1024, 768}, {680, 420}, {2147483000, -2147483000}, {344, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
