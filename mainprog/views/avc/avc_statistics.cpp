/*
 * Turns a picture copy into statistics in one pass over its macroblocks. FillAvcStatistics sums
 * the bit counts and tracks the largest macroblock and the quantiser extremes, while RateVectors
 * feeds the vectors of inter macroblocks to UpdateMvExtremes. A group of values is read only if
 * the picture's availability bits name it. Totals are clamped and shares worked out after the
 * pass. The extremes are compared with what the caller left in the structure, so it has to be
 * initialised first.
 */
#include "mainprog/views/avc/avc_statistics.h"

#include <algorithm>
#include <cstdint>

#include "mainprog/views/avc/avc_partitions.h"
#include "mainprog/views/mv_extremes.h"

using namespace avc_records;

namespace {

// Every counted vector of an inter macroblock. Without the partition or
// sub-partition shapes every 4×4 block is visited: the extremes are the
// same, since the blocks of one partition share its vector.
void RateVectors(const AvcPictureCopy& picture, const AvcMbInfo& mb, FrameStatistics& stats, int address) {
  static constexpr uint8_t kEvery4x4[4] = {3, 3, 3, 3};
  const bool shapes = picture.Has(kAvcHasPartitions);
  const bool subShapes = picture.Has(kAvcHasSubPartitions);
  const bool directions = picture.Has(kAvcHasPredDirections);
  const uint8_t mode = shapes ? mb.partition_mode : 3;
  // Real sub-partition modes are used only beside real partition modes. Otherwise an 8×8 quarter
  // is walked in 1×1 steps, so with no shapes at all 16 blocks are visited.
  const uint8_t(&sub)[4] = shapes && subShapes ? mb.sub_partition_mode : kEvery4x4;
  ForEachAvcPartition(mode, sub, [&](int row, int column) {
    for (int list = 0; list < 2; ++list)
      if (AvcVectorUsed(mb, directions, list, row, column)) {
        const AvcMotionVector& v = mb.mv[16 * list + 4 * row + column];
        UpdateMvExtremes(stats, v.x, v.y, address);
      }
  });
}

}  // namespace

void ClearAvcStatistics(FrameStatistics& s) {
  s.mbCount = 0;
  s.pictureBits = s.coefficientBits = s.mvBits = s.intraPredBits = 0;
  s.coefficientPercent = s.mvPercent = s.intraPredPercent = 0;
  s.maxQp = s.maxQpAddress = 0;
  s.minQp = s.minQpAddress = 0;
}

void FillAvcStatistics(const AvcPictureCopy& picture, FrameStatistics& s) {
  s.mbCount = picture.width * picture.height;
  const bool vectors = picture.Has(kAvcHasVectors);
  const bool bits = picture.Has(kAvcHasMbBits);
  const bool qp = picture.Has(kAvcHasQp);
  // Sums in 64 bits: a hostile record's sizes cannot wrap them.
  int64_t size = 0, coefficients = 0, mv = 0, intra = 0;
  for (size_t i = 0; i < picture.mbs.size(); ++i) {
    const AvcMbInfo& mb = picture.mbs[i];
    if (!mb.valid) continue;
    const int address = static_cast<int>(i);
    if (vectors && !(mb.flags & kAvcMbIntra)) RateVectors(picture, mb, s, address);
    if (bits) {
      // Strictly greater, so of equal sizes the first macroblock keeps the address, unlike the
      // smallest quantiser below.
      if (mb.size_bits > s.maxMbBits) s.maxMbBits = mb.size_bits, s.maxMbBitsAddress = address;
      size += mb.size_bits;
      coefficients += mb.coefficient_bits;
      mv += mb.mv_bits;
      intra += mb.intra_pred_bits;
    }
    if (qp) {
      if (mb.qp > s.maxQp) s.maxQp = mb.qp, s.maxQpAddress = address;
      // Ties go to the later macroblock.
      if (mb.qp <= s.minQp) s.minQp = mb.qp, s.minQpAddress = address;
    }
  }
  if (!qp) s.maxQp = s.maxQpAddress = s.minQp = s.minQpAddress = 0;
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  s.pictureBits = clamp32(size);
  s.coefficientBits = clamp32(coefficients);
  s.mvBits = clamp32(mv);
  s.intraPredBits = clamp32(intra);
  // Per cent of the clamped picture total: 250 of 1000 bits is 250 / 10 = 25. A zero picture total
  // gives 0 instead of a division by zero.
  auto share = [&](int32_t total) { return total != 0 && s.pictureBits != 0 ? total / (s.pictureBits * 0.01f) : 0.0f; };
  s.coefficientPercent = share(s.coefficientBits);
  s.mvPercent = share(s.mvBits);
  s.intraPredPercent = share(s.intraPredBits);
}
