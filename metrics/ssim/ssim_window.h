#pragma once
// SSIM of one 8×8 window from its sums, and the weight of a window by its
// mean luminance.

#include <algorithm>
#include <cstdint>

constexpr float kSsimC1 = 26634.24f;   // (0.01·255)²·64²
constexpr float kSsimC2 = 239708.16f;  // (0.03·255)²·64²

// From Σa, Σb, Σa² + Σb² and Σa·b over 64 samples: the usual SSIM with
// C1 = (0.01·255)² and C2 = (0.03·255)², both scaled by 64² to work on sums.
inline float SsimFromSums(int32_t sa, int32_t sb, int32_t sumOfSquares, int32_t sab) {
  // Every integer term stays below 2³¹ for 8-bit samples.
  const int32_t sasb = sa * sb, sa2sb2 = sa * sa + sb * sb;
  const float num = (static_cast<float>(2 * sasb) + kSsimC1) * (static_cast<float>(2 * (64 * sab - sasb)) + kSsimC2);
  const float den = (static_cast<float>(sa2sb2) + kSsimC1) * (static_cast<float>(64 * sumOfSquares - sa2sb2) + kSsimC2);
  return num / den;
}

// 0 below 40, (L − 40)·0.1 up to 50, 1 from 50 on; written without
// branches so that window loops vectorise.
inline float SsimWeight(float luminance) { return std::min(std::max((luminance - 40.0f) * 0.1f, 0.0f), 1.0f); }
