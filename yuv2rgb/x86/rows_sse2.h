#pragma once
// The SSE2 rows, for the wider versions to finish rows too narrow for
// their own step.

#include <cstdint>

namespace yuv2rgb {

void Yuv420Rgb32RowsSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                         uint8_t* d1, int width);

}  // namespace yuv2rgb
