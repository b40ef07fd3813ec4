// Where libavcodec's vectors land in a macroblock record, against the
// plain form: each 4x4 block of the vector's rectangle written one field at
// a time, each 8x8 block its 4x4 blocks lie in taking the list's bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/motion_vector.h>
}

#include "outside/caldrith/caldrith_vectors.h"
#include "tests/support/test_seed.h"

namespace {

using namespace avc_records;

void PutVectorPlainly(const AVMotionVector& v, AvcMbInfo& mb) {
  const int x0 = v.dst_x - v.w / 2, y0 = v.dst_y - v.h / 2;
  const int list = v.source > 0 ? 1 : 0;
  const auto quarter = [&](int32_t m) { return m * 4 / v.motion_scale; };
  const auto mx = static_cast<int16_t>(std::clamp(quarter(v.motion_x), -32768, 32767));
  const auto my = static_cast<int16_t>(std::clamp(quarter(v.motion_y), -32768, 32767));
  const int bx0 = (x0 % 16) / 4, by0 = (y0 % 16) / 4;
  const int bx1 = std::min(4, bx0 + v.w / 4), by1 = std::min(4, by0 + v.h / 4);
  for (int by = by0; by < by1; ++by)
    for (int bx = bx0; bx < bx1; ++bx) {
      AvcMotionVector& e = mb.mv[list * 16 + by * 4 + bx];
      e = AvcMotionVector{mx, my, 0, e.reserved};
      mb.pred_direction[(by / 2) * 2 + bx / 2] |= static_cast<uint8_t>(list + 1);
    }
  const uint8_t mode = v.w >= 16 && v.h >= 16 ? 0 : v.w >= 16 ? 1 : v.h >= 16 ? 2 : 3;
  mb.partition_mode = std::max(mb.partition_mode, mode);
}

AvcMbInfo Blank() {
  AvcMbInfo mb{};
  mb.slice_number = -1;
  for (AvcMotionVector& e : mb.mv) e.ref_idx = -1;
  return mb;
}

AVMotionVector Vector(int source, int w, int h, int x0, int y0, int mx, int my, int scale) {
  AVMotionVector v{};
  v.source = source;
  v.w = static_cast<uint8_t>(w);
  v.h = static_cast<uint8_t>(h);
  v.dst_x = static_cast<int16_t>(x0 + w / 2);
  v.dst_y = static_cast<int16_t>(y0 + h / 2);
  v.motion_x = mx;
  v.motion_y = my;
  v.motion_scale = static_cast<uint16_t>(scale);
  return v;
}

// Puts `vectors` (all of one macroblock) both ways into blank records and
// compares every byte.
void ExpectSameRecord(const std::vector<AVMotionVector>& vectors) {
  AvcMbInfo fast = Blank(), plain = Blank();
  for (const AVMotionVector& v : vectors) {
    ASSERT_GE(outside::VectorRecord(v, 1 << 10, 1 << 10, false), 0);
    outside::PutVector(v, fast);
    PutVectorPlainly(v, plain);
  }
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(fast.mv[i].x, plain.mv[i].x) << "entry " << i;
    EXPECT_EQ(fast.mv[i].y, plain.mv[i].y) << "entry " << i;
    EXPECT_EQ(fast.mv[i].ref_idx, plain.mv[i].ref_idx) << "entry " << i;
  }
  for (int q = 0; q < 4; ++q) EXPECT_EQ(fast.pred_direction[q], plain.pred_direction[q]) << "8x8 block " << q;
  EXPECT_EQ(fast.partition_mode, plain.partition_mode);
  EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0);
}

// Every block shape and place inside a macroblock (including shapes that
// reach past its right or bottom edge and widths under one 4x4 block),
// both lists, at H.264's scale and others, and vectors at the 16-bit ends.
TEST(CaldrithVectors, EveryShapeAndPlaceAsThePlainForm) {
  for (int w = 1; w <= 16; ++w)
    for (int h = 1; h <= 16; ++h)
      for (int x = 0; x < 16; x += 4)
        for (int y = 0; y < 16; y += 4)
          for (int source : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << x << "," << y << " list " << source);
            ExpectSameRecord({Vector(source, w, h, 32 + x, 48 + y, -5, 7, 4)});
          }
  const struct {
    int mx, my, scale;
  } kValues[] = {{32767, -32768, 4}, {40000, -40000, 4}, {-9000, 9000, 1}, {3, -3, 2}, {12345, -1, 8}, {0, 0, 4}};
  for (const auto& c : kValues) {
    SCOPED_TRACE(testing::Message() << c.mx << "," << c.my << " scale " << c.scale);
    ExpectSameRecord({Vector(1, 16, 16, 0, 0, c.mx, c.my, c.scale)});
  }
}

// Several vectors of one macroblock, lists and shapes mixed, in any order.
TEST(CaldrithVectors, RandomVectorsOfOneMacroblockAsThePlainForm) {
  std::mt19937_64 random(test_support::Seed());
  const int kShapes[] = {4, 8, 16, 1, 2, 3, 5, 12};
  for (int i = 0; i < test_support::Iterations(2000); ++i) {
    std::vector<AVMotionVector> vectors(random() % 9);
    for (AVMotionVector& v : vectors) {
      const int w = kShapes[random() % std::size(kShapes)], h = kShapes[random() % std::size(kShapes)];
      v = Vector(random() % 2 ? 1 : -1, w, h, 64 + 4 * static_cast<int>(random() % 4), 4 * static_cast<int>(random() % 4),
                 static_cast<int>(random() % 80000) - 40000, static_cast<int>(random() % 2000) - 1000,
                 random() % 4 ? 4 : 1 + static_cast<int>(random() % 8));
    }
    SCOPED_TRACE(testing::Message() << "input " << i << " (seed " << test_support::Seed() << ")");
    ExpectSameRecord(vectors);
    if (HasFailure()) break;
  }
}

}  // namespace
