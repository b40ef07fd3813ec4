/*
 * Works out coded flags and vectors for macroblocks in which some of the four luma blocks may be
 * transparent. Statuses are indexed 0 to 3, while a vector set keeps the macroblock's single
 * vector at index 0 and the block vectors at 1 to 4. FillTransparentBlockMvs changes the set in
 * place; DeriveChromaMvCounted skips transparent blocks, so it gives the same result before or
 * after the fill.
 */
#include "mpeg4dec/engine/motion/shape_vectors.h"

#include <algorithm>
#include <cstdlib>

namespace mpeg4dec {

int NonTransparentBlocks(const LumaBlockStatus& status) {
  return static_cast<int>(std::count_if(status.begin(), status.end(), [](int8_t s) { return s != kShapeTransparent; }));
}

const VlcTable* CbpyTableFor(const SharedVlcTables& tables, int n) {
  switch (n) {
    case 1: return &tables.cbpy1;
    case 2: return &tables.cbpy2;
    case 3: return &tables.cbpy3;
    case 4: return &tables.cbpy4;
    default: return nullptr;
  }
}

// The highest of the n bits belongs to the first non-transparent block, and the bit index moves
// down only when a block uses one. With block 2 transparent, cbpy 101 in binary codes blocks 1 and
// 4, giving 8 + 1 = 9.
int32_t SpreadCbpyOverBlocks(int32_t cbpy, const LumaBlockStatus& status) {
  int bit = NonTransparentBlocks(status) - 1;
  int32_t flags = 0;
  for (int block = 0; block < 4; ++block) {
    if (status[block] == kShapeTransparent) continue;
    if ((cbpy >> bit) & 1) flags |= 8 >> block;
    --bit;
  }
  return flags;
}

int32_t RespreadCbpyOverFieldBlocks(int32_t coded, const LumaBlockStatus& frame, const LumaBlockStatus& field) {
  int32_t bits = 0;
  const int read = NonTransparentBlocks(frame), wanted = NonTransparentBlocks(field);
  for (int block = 0; block < 4; ++block)
    if (frame[block] != kShapeTransparent) bits = (bits << 1) | ((coded >> (3 - block)) & 1);
  // Aligning at the top keeps the first bit on the first field block: bits 11 read for two blocks
  // become 110 for three.
  bits = wanted >= read ? bits << (wanted - read) : bits >> (read - wanted);
  return SpreadCbpyOverBlocks(bits, field);
}

void FillTransparentBlockMvs(const LumaBlockStatus& status, MbVectorSet& vectors) {
  // Donor blocks (0-based) in the order each transparent block tries them.
  static constexpr int kDonors[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
  std::array<bool, 4> holds{};
  for (int b = 0; b < 4; ++b) holds[b] = status[b] != kShapeTransparent;
  for (int b = 0; b < 4; ++b) {
    if (holds[b]) continue;
    for (int donor : kDonors[b]) {
      if (!holds[donor]) continue;
      vectors[1 + b] = vectors[1 + donor];
      // A filled block can be a donor for later ones; if no block holds a vector, the set stays as
      // it was.
      holds[b] = true;
      break;
    }
  }
}

int32_t ChromaFromSumOfBlocks(int32_t s, int k) {
  static constexpr int8_t kT4[4] = {0, 1, 1, 1};
  static constexpr int8_t kT8[8] = {0, 0, 1, 1, 1, 1, 1, 2};
  static constexpr int8_t kT12[12] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  static constexpr int8_t kT16[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  static constexpr const int8_t* kTables[4] = {kT4, kT8, kT12, kT16};
  const int32_t n = 4 * k;
  const int32_t a = std::abs(s);
  // Each whole n is one chroma sample, so two half samples, and the table rounds the remainder.
  // For s = -7 and k = 1, 7 / 4 gives 2, remainder 3 adds 1, and the result is -3. k must be 1 to
  // 4, as it selects the table.
  const int32_t c = (a / n) * 2 + kTables[k - 1][a % n];
  return s < 0 ? -c : c;
}

namespace {

int32_t QuarterSampleChroma(int32_t v, int32_t divisor, const int8_t* table) {
  const int32_t a = std::abs(v);
  const int32_t c = a / divisor + table[a % divisor];
  return v < 0 ? -c : c;
}

}  // namespace

MotionVector DeriveChromaMvCounted(const MbVectorSet& vectors, const LumaBlockStatus& status, bool fourMvOrDirect,
                                   bool quarterSample) {
  static constexpr int8_t kT4[4] = {0, 1, 1, 1};
  static constexpr int8_t kT16[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  if (!fourMvOrDirect) {
    const MotionVector& v = vectors[0];
    if (quarterSample) return {QuarterSampleChroma(v.x, 4, kT4), QuarterSampleChroma(v.y, 4, kT4)};
    return {ChromaFromSumOfBlocks(v.x, 1), ChromaFromSumOfBlocks(v.y, 1)};
  }
  int32_t sx = 0, sy = 0;
  int k = 0;
  for (int b = 0; b < 4; ++b) {
    if (status[b] == kShapeTransparent) continue;
    sx += vectors[1 + b].x;
    sy += vectors[1 + b].y;
    ++k;
  }
  // A macroblock without any object sample has no chroma to predict.
  if (k == 0) return {};
  if (quarterSample) return {QuarterSampleChroma(sx, 16, kT16), QuarterSampleChroma(sy, 16, kT16)};
  return {ChromaFromSumOfBlocks(sx, k), ChromaFromSumOfBlocks(sy, k)};
}

bool ClampColocatedMb(int32_t col, int32_t row, int32_t referenceCols, int32_t referenceRows, int32_t& outCol,
                      int32_t& outRow) {
  // Tested first because the clamps need an upper bound of at least 0; on false the outputs are
  // left untouched.
  if (referenceCols <= 0 || referenceRows <= 0) return false;
  outCol = std::clamp(col, 0, referenceCols - 1);
  outRow = std::clamp(row, 0, referenceRows - 1);
  return true;
}

}  // namespace mpeg4dec
