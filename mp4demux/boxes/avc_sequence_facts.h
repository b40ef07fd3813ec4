#pragma once
// What the sample descriptions take from an H.264 sequence parameter set:
// profile, level, the picture rectangle after cropping, the sample aspect
// ratio and the timing. Read with the stream-parsing library's parser, so
// every profile (High 4:4:4 included) and scaling lists are understood.

#include <cstdint>

namespace mp4demux {

struct AvcSequenceFacts {
  uint8_t profile = 0;
  uint8_t level = 0;
  uint8_t constraintSet0 = 0;
  uint8_t constraintSet1 = 0;
  uint8_t constraintSet2 = 0;
  int32_t rect[4] = {};  // left, top, right, bottom (edges)
  uint16_t sarX = 0;     // 0 when the VUI gives none
  uint16_t sarY = 0;
  uint32_t numUnitsInTick = 0;
  uint32_t timeScale = 0;  // 0 when the VUI gives no timing
  uint32_t fixedFrameRate = 0;
};

// nal: the parameter set from its NAL header byte on. False when it is not
// a sequence parameter set that parses.
bool ReadAvcSequenceFacts(const uint8_t* nal, uint32_t size, AvcSequenceFacts* facts);

// The sample aspect ratio of aspect_ratio_idc 1 to 16 (Table E-1); false
// for 0 and the reserved values.
bool AvcSampleAspect(uint8_t idc, uint16_t* x, uint16_t* y);

}  // namespace mp4demux
