/*
 * Maps pic_struct to its number of clock timestamps and its display duration; values above 8 give
 * 0 timestamps and a duration of 1.
 */
#include "spl/h264/h264_sei_pic_timing.h"

namespace SPL_H264 {

namespace {

constexpr uint8_t kNumClockTS[16] = {1, 1, 1, 2, 2, 3, 3, 2, 3, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

uint32_t NumClockTS(uint32_t pic_struct) { return pic_struct < 16 ? kNumClockTS[pic_struct] : 0; }

float FramePeriods(uint32_t pic_struct) {
  switch (pic_struct) {
    case 5:
    case 6:
      return 1.5f;
    case 7:
      return 2.0f;
    case 8:
      return 3.0f;
    default:
      return 1.0f;
  }
}

}  // namespace SPL_H264
