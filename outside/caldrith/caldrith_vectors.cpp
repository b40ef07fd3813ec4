#include "outside/caldrith/caldrith_vectors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/motion_vector.h>
}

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

}  // namespace

ptrdiff_t RecordIndex(int w, int h, bool fieldPair, int col, int frameRow) {
  const int row = fieldPair ? (frameRow % 2) * (h / 2) + frameRow / 2 : frameRow;
  if (col < 0 || col >= w || row < 0 || row >= h) return -1;
  return static_cast<ptrdiff_t>(row) * w + col;
}

ptrdiff_t VectorRecord(const AVMotionVector& v, int w, int h, bool fieldPair) {
  if (v.w <= 0 || v.h <= 0 || v.w > 16 || v.h > 16 || v.motion_scale <= 0) return -1;
  const int x0 = v.dst_x - v.w / 2, y0 = v.dst_y - v.h / 2;
  if (x0 < 0 || y0 < 0) return -1;
  return RecordIndex(w, h, fieldPair, x0 / 16, y0 / 16);
}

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
  // Each 4x4 block's entry in one store (a blanked record's reserved
  // fields are 0).
  const AvcMotionVector entry{mx, my, 0, 0};
  uint64_t packed;
  static_assert(sizeof packed == sizeof entry);
  std::memcpy(&packed, &entry, sizeof packed);
  AvcMotionVector* row = mb.mv + list * 16 + by0 * 4;
  for (int by = by0; by < by1; ++by, row += 4)
    for (int bx = bx0; bx < bx1; ++bx) std::memcpy(row + bx, &packed, sizeof packed);
  // The directions of the 8x8 blocks those lie in, one bit each in raster order.
  const unsigned columns = (2u << ((bx1 - 1) / 2)) - (1u << (bx0 / 2));
  unsigned quadrants = 0;
  for (int qy = by0 / 2; qy <= (by1 - 1) / 2; ++qy) quadrants |= columns << (2 * qy);
  const auto direction = static_cast<uint8_t>(list + 1);
  for (unsigned q = 0; q < 4; ++q)
    if (quadrants >> q & 1) mb.pred_direction[q] |= direction;
}

}  // namespace outside
