/*
 * Turns two 8×8 sample blocks into one contribution to the VQM statistics. VqmBlockStep runs the
 * stages in a fixed order on stack buffers: widen to 16 bits, transform in place, mask into
 * floats, weight, compare. The caller's statistics are the only state that outlives a step, so one
 * object gathers a whole plane.
 */
#include "metrics/kernels/vqm_block.h"

#include <algorithm>
#include <cmath>

#include "metrics/kernels/block_kernels.h"

alignas(16) const int16_t VqmWeightMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 21, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 31, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,
};

void VqmLoadBlock(int16_t block[64], const uint8_t* samples, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r, samples += stride)
    for (int c = 0; c < 8; ++c) block[8 * r + c] = samples[c];
}

void VqmForwardDct8x8(int16_t block[64]) { GetBlockKernels().forwardDct8x8(block); }

void VqmMaskBlock(float out[64], const int16_t coefficients[64]) {
  const float d = coefficients[0] != 0 ? static_cast<float>(coefficients[0]) : 0.001f;
  const double c = std::pow(static_cast<double>(d / 1024.0f), static_cast<double>(0.65f)) / d;
  for (int i = 0; i < 64; ++i) out[i] = static_cast<float>(c * coefficients[i]);
}

void VqmWeightBlock(float block[64]) {
  for (int i = 0; i < 64; ++i) block[i] /= static_cast<float>(VqmWeightMatrix[i]);
}

void VqmAccumulateBlock(const float blockA[64], const float blockB[64], VqmBlockStats& stats) {
  // The block is summed on its own first, since adding 64 small floats one by one to a large
  // running sum would round differently.
  float blockSum = 0, blockMax = 0;
  for (int i = 0; i < 64; ++i) {
    const float e = std::fabs(blockA[i] - blockB[i]);
    blockSum += e;
    blockMax = std::max(blockMax, e);
  }
  stats.sum += blockSum;
  stats.max = std::max(stats.max, blockMax);
}

void VqmBlockStep(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, VqmBlockStats& stats) {
  // Looked up once and used for both blocks.
  const auto dct = GetBlockKernels().forwardDct8x8;
  alignas(16) int16_t blockA[64], blockB[64];
  alignas(16) float weightedA[64], weightedB[64];
  VqmLoadBlock(blockA, a, stride);
  VqmLoadBlock(blockB, b, stride);
  dct(blockA);
  dct(blockB);
  VqmMaskBlock(weightedA, blockA);
  VqmMaskBlock(weightedB, blockB);
  VqmWeightBlock(weightedA);
  VqmWeightBlock(weightedB);
  VqmAccumulateBlock(weightedA, weightedB, stats);
}
