#pragma once
// MPEG-1/2 frame_rate_code 1 to 8 as frames a second; 0.0 for the others.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::array<double, 8> kMpeg2FrameRates = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60};

inline double Mpeg2FrameRate(int32_t code) {
  return code >= 1 && code <= 8 ? kMpeg2FrameRates[static_cast<size_t>(code - 1)] : 0.0;
}
