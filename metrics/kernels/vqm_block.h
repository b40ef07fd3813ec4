#pragma once
// The block operations of the DCT-based visual quality metric (VQM): the
// blocks at one position of two pictures are transformed, masked by their
// own brightness, divided by a frequency weight, and their absolute
// differences are pooled into a running sum and maximum.

#include <cstddef>
#include <cstdint>

// Frequency weights in row order (8·v + u): the MPEG-2 default intra matrix
// except [1][3] (21, not 24) and [2][5] (31, not 34).
extern const int16_t VqmWeightMatrix[64];

// Running statistics of one plane, zeroed before the plane.
struct VqmBlockStats {
  float sum = 0;  // Σ |A − B| over every coefficient measured
  float max = 0;  // max |A − B|
};

// Copies 8 rows of 8 samples into 64 int16 values.
void VqmLoadBlock(int16_t block[64], const uint8_t* samples, ptrdiff_t stride);
// In-place forward DCT, F(v, u) = ¼·C(v)·C(u)·ΣΣ f·cos·cos on the raw samples
// (a flat block of value s has DC 8·s), each coefficient within ±1 of the
// exact value.
void VqmForwardDct8x8(int16_t block[64]);
// Luminance masking: every coefficient times (d/1024)^0.65 / d, d the DC
// (0.001 for a zero DC).
void VqmMaskBlock(float out[64], const int16_t coefficients[64]);
// In-place division by VqmWeightMatrix.
void VqmWeightBlock(float block[64]);
// Adds the absolute differences of the two weighted blocks to the statistics.
void VqmAccumulateBlock(const float blockA[64], const float blockB[64], VqmBlockStats& stats);

// The whole step for the 8×8 blocks at a and b (same position, same stride).
void VqmBlockStep(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, VqmBlockStats& stats);
