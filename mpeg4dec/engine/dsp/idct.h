#pragma once
// The two inverse-DCT families. Each is a transform, called in place on the
// coefficient block, and two stores that must come from the same family:
// - the exact family: the transform runs the row pass, each store runs the
//   column pass (clamped to bytes, or as int16 residuals);
// - the fast family: the transform computes the whole 2-D result in 16-bit
//   fixed point, the stores only saturate to bytes or copy.
// The families differ in the least significant bits.

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// Exact family (IDCT precision other than 0); the reference.
void IdctRowPassExact(int16_t* block);
void IdctStoreClampedExact(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16Exact(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
// The same on SSE2 (x86): block 16-byte aligned; results equal the plain
// members' for every input, and the two forms may be mixed on one block.
void IdctRowPassExactSse2(int16_t* block);
void IdctStoreClampedExactSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16ExactSse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);

// Fast family, plain emulation of the SSE2 member (tests, non-x86 builds).
void IdctTransformFastPlain(int16_t* block);
void IdctStoreClampedFastPlain(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16FastPlain(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);

// Fast family on SSE2 (x86): block 16-byte aligned; results equal the plain
// emulation's.
void IdctTransformFastSse2(int16_t* block);
void IdctStoreClampedFastSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
void IdctStoreInt16FastSse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);

}  // namespace mpeg4dec
