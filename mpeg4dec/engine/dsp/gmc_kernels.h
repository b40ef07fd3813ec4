#pragma once
// Global-motion prediction of one macroblock, one kernel per number of
// warping points (0-4) for luma (16x16) and chroma (8x8, called for U and
// V). Each output sample maps to a reference position (X, Y) in 1/s
// sample, samples the reference bilinearly with both taps of each
// direction clamped into the picture, and rounds
// (s^2 / 2 - rounding) / s^2.

#include <array>
#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

void GmcLuma0(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma1(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma3(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma4(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcChroma0(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& gmc, int32_t rounding);
void GmcChroma1(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& gmc, int32_t rounding);
void GmcChroma2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& gmc, int32_t rounding);
void GmcChroma3(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& gmc, int32_t rounding);
void GmcChroma4(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& gmc, int32_t rounding);

// The ten in the table's order: luma for 0..4 points, then chroma.
inline constexpr std::array<GmcLumaFn, 5> kGmcLumaKernels = {GmcLuma0, GmcLuma1, GmcLuma2, GmcLuma3, GmcLuma4};
inline constexpr std::array<GmcChromaFn, 5> kGmcChromaKernels = {GmcChroma0, GmcChroma1, GmcChroma2, GmcChroma3,
                                                                 GmcChroma4};

// The same on SSE2 (x86), results equal: blocks whose taps all lie in the
// picture step their positions along the rows and sample eight at a time;
// the others, and four points, run the kernels above.
void GmcLuma0Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma1Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma2Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcLuma3Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
void GmcChroma0Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& gmc, int32_t rounding);
void GmcChroma1Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& gmc, int32_t rounding);
void GmcChroma2Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& gmc, int32_t rounding);
void GmcChroma3Sse2(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& gmc, int32_t rounding);
inline constexpr std::array<GmcLumaFn, 5> kGmcLumaKernelsSse2 = {GmcLuma0Sse2, GmcLuma1Sse2, GmcLuma2Sse2,
                                                                 GmcLuma3Sse2, GmcLuma4};
inline constexpr std::array<GmcChromaFn, 5> kGmcChromaKernelsSse2 = {GmcChroma0Sse2, GmcChroma1Sse2, GmcChroma2Sse2,
                                                                     GmcChroma3Sse2, GmcChroma4};

// The chroma offset of one warping point: (v >> 1) | (v & 1), halving
// toward the odd neighbour (3 -> 1, 4 -> 2, 5 -> 3, -3 -> -1).
constexpr int32_t GmcChromaOffset(int32_t v) { return (v >> 1) | (v & 1); }

}  // namespace mpeg4dec
