#pragma once
// The two inverse-DCT families. Each is a transform, called in place on the
// coefficient block, and two stores that must come from the same family:
// - the exact family: the transform runs the row pass, each store runs the
//   column pass (clamped to bytes, or as int16 residuals);
// - the fast family: the transform computes the whole 2-D result in 16-bit
//   fixed point, the stores only saturate to bytes or copy.
// The families differ in the least significant bits.
//
// Each family also has store-add members: the int16 store's results added
// to an 8x8 prediction and clamped to bytes into the destination (an inter
// block's residual added straight into its prediction; pred may be dst).
//
// Sparse blocks take shorter paths of the same family, with the full
// transform's results for such blocks: a block whose only coefficient is the
// DC needs no transform, only a store that reads that coefficient (the "Dc"
// stores); a block whose coefficients all lie in the top-left 4x4 corner
// needs the row pass of rows 0-3 on inputs 0-3 and a column pass on rows
// 0-3 (the "4x4" members; the fast family keeps its full stores, and so
// does the exact family's plain form, whose column pass skips zero inputs).

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// Exact family (IDCT precision other than 0); the reference.
void IdctRowPassExact(int16_t* block);
void IdctStoreClampedExact(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16Exact(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctDcStoreClampedExact(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctDcStoreInt16Exact(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctRowPassExact4x4(int16_t* block);
void IdctStoreAddExact(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);
void IdctDcStoreAddExact(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);
// The same on SSE2 (x86): block 16-byte aligned; results equal the plain
// members' for every input, and the two forms may be mixed on one block.
void IdctRowPassExactSse2(int16_t* block);
void IdctStoreClampedExactSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16ExactSse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctRowPassExact4x4Sse2(int16_t* block);
void IdctStoreClampedExact4x4Sse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16Exact4x4Sse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctStoreAddExactSse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);
void IdctDcStoreClampedExactSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctDcStoreAddExactSse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);
void IdctStoreAddExact4x4Sse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);

// Fast family, plain emulation of the SSE2 member (tests, non-x86 builds).
void IdctTransformFastPlain(int16_t* block);
void IdctStoreClampedFastPlain(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16FastPlain(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctDcStoreClampedFast(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctDcStoreInt16Fast(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctTransformFast4x4Plain(int16_t* block);
void IdctStoreAddFastPlain(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);
void IdctDcStoreAddFast(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);

// Fast family on SSE2 (x86): block 16-byte aligned; results equal the plain
// emulation's.
void IdctTransformFastSse2(int16_t* block);
void IdctStoreClampedFastSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16FastSse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
void IdctTransformFast4x4Sse2(int16_t* block);
void IdctStoreAddFastSse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);

// Which coefficients of a block may be non-zero, told by the OR of the
// raster positions (8 row + column) the coefficient decoder wrote: none but
// the DC, only the top-left 4x4 corner (bits 2 and 5 of every position
// clear), or any.
enum class IdctExtent : uint8_t { DcOnly, TopLeft4x4, Full };
constexpr IdctExtent ExtentOfPositions(uint32_t positions) {
  return positions == 0 ? IdctExtent::DcOnly : (positions & 0x24) == 0 ? IdctExtent::TopLeft4x4 : IdctExtent::Full;
}

}  // namespace mpeg4dec
