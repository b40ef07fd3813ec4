#include "outside/caldrith/caldrith_vectors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace outside {

using avc_records::AvcMbInfo;
using avc_records::AvcMotionVector;

namespace {

uint8_t PartitionMode(int w, int h) {
  if (w >= 16 && h >= 16) return 0;
  if (w >= 16) return 1;
  if (h >= 16) return 2;
  return 3;
}

// For each set of 8x8 blocks (bit q: block q in raster order), a byte 1
// per block in the order of the record's pred_direction.
constexpr std::array<uint32_t, 16> kEightByEightBytes = [] {
  std::array<uint32_t, 16> table{};
  for (unsigned set = 0; set < 16; ++set) {
    std::array<uint8_t, 4> bytes{};
    for (unsigned q = 0; q < 4; ++q) bytes[q] = static_cast<uint8_t>(set >> q & 1);
    table[set] = std::bit_cast<uint32_t>(bytes);
  }
  return table;
}();

}  // namespace

void PutVector(const AVMotionVector& v, AvcMbInfo& mb) {
  // VectorRecord took only blocks whose corner is inside the picture.
  const auto x0 = static_cast<unsigned>(v.dst_x - v.w / 2), y0 = static_cast<unsigned>(v.dst_y - v.h / 2);
  const int list = v.source > 0 ? 1 : 0;
  // Quarter samples: H.264's own scale needs no division.
  auto quarter = [&](int32_t m) { return v.motion_scale == 4 ? m : m * 4 / v.motion_scale; };
  const auto mx = static_cast<int16_t>(std::clamp(quarter(v.motion_x), -32768, 32767));
  const auto my = static_cast<int16_t>(std::clamp(quarter(v.motion_y), -32768, 32767));
  const int bx0 = static_cast<int>(x0 % 16 / 4), by0 = static_cast<int>(y0 % 16 / 4);
  const int bx1 = std::min(4, bx0 + v.w / 4), by1 = std::min(4, by0 + v.h / 4);
  mb.partition_mode = std::max(mb.partition_mode, PartitionMode(v.w, v.h));
  if (by1 <= by0 || bx1 <= bx0) return;
  // The entries of the 4x4 blocks, each in one store from a register (a
  // blanked record's reserved fields are 0); the rows of 16- and 8-wide
  // blocks unrolled.
  const AvcMotionVector entry{mx, my, 0, 0};
  uint64_t packed;
  static_assert(sizeof packed == sizeof entry);
  std::memcpy(&packed, &entry, sizeof packed);
  const auto put = [packed](AvcMotionVector* at, int count) {
    for (int i = 0; i < count; ++i) std::memcpy(at + i, &packed, sizeof packed);
  };
  const int count = bx1 - bx0;
  AvcMotionVector* row = mb.mv + list * 16 + by0 * 4 + bx0;
  for (int by = by0; by < by1; ++by, row += 4) {
    if (count == 4) put(row, 4);
    else if (count == 2) put(row, 2);
    else put(row, count);
  }
  // The direction of the 8x8 blocks those lie in, all four bytes at once.
  const unsigned columns = (bx0 < 2 ? 1u : 0u) | (bx1 > 2 ? 2u : 0u);
  const unsigned rows = (by0 < 2 ? 1u : 0u) | (by1 > 2 ? 4u : 0u);
  uint32_t directions;
  static_assert(sizeof directions == sizeof mb.pred_direction);
  std::memcpy(&directions, mb.pred_direction, sizeof directions);
  directions |= kEightByEightBytes[columns * rows] * static_cast<uint32_t>(list + 1);
  std::memcpy(mb.pred_direction, &directions, sizeof directions);
}

}  // namespace outside
