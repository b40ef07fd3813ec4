#pragma once
// The frame counters drawn into the top left of output pictures: the
// picture number, the count of pictures not shown, and the picture type.
// Drawing XORs one-bit masks into the luma samples, so it stays readable on
// any picture.

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// Whether a picture of `height` rows with luma rows `stride` bytes apart
// has room for the counters.
bool OnScreenDisplayFits(int32_t height, ptrdiff_t stride, uint32_t playedCount, uint32_t skippedCount);

// Draws into `luma` (at least 54 rows of `stride` bytes); does nothing when
// the picture has no room. `codingType` 0 I, 1 P, 2 B draws its letter.
void DrawOnScreenDisplay(uint8_t* luma, ptrdiff_t stride, int32_t height, uint32_t playedCount,
                         uint32_t skippedCount, int32_t codingType);

}  // namespace mpeg4dec
