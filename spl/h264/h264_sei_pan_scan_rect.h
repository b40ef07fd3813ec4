/*
 * Passes a pan-scan message through io: an id, a cancel flag and, unless cancelled, up to three
 * rectangles of four offsets each and a repetition period.
 */
#pragma once
// pan_scan_rect() SEI message (D.1.3, payload type 2).

#include <cstdint>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264SeiPanScanRect {
  static constexpr uint32_t kMaxRects = 3;

  uint8_t present = 0;
  uint32_t pan_scan_rect_id = 0;
  int32_t pan_scan_rect_cancel_flag = 0;
  uint32_t pan_scan_cnt_minus1 = 0;
  int32_t pan_scan_rect_left_offset[kMaxRects] = {};
  int32_t pan_scan_rect_right_offset[kMaxRects] = {};
  int32_t pan_scan_rect_top_offset[kMaxRects] = {};
  int32_t pan_scan_rect_bottom_offset[kMaxRects] = {};
  uint32_t pan_scan_rect_repetition_period = 0;

  template <class IO>
  void Syntax(IO& io) {
    io.UE(pan_scan_rect_id, "pan_scan_rect_id", 0, 0xFFFFFFFEu);
    io.Flag(pan_scan_rect_cancel_flag, "pan_scan_rect_cancel_flag");
    // A cancel message ends here, so the count, offsets and period keep the values they had.
    if (pan_scan_rect_cancel_flag) return;
    io.UE(pan_scan_cnt_minus1, "pan_scan_cnt_minus1", 0, kMaxRects - 1);
    // The count is coded minus one: 0 still means one rectangle, 2 means three. The test against
    // kMaxRects keeps the index inside the arrays whatever the count holds.
    for (uint32_t i = 0; i <= pan_scan_cnt_minus1 && i < kMaxRects && io.Ok(); ++i) {
      const auto n = static_cast<int32_t>(i);
      // The lowest se(v) is INT32_MIN + 1: the largest codeNum, 4294967294, is even and maps to
      // -2147483647.
      io.SE(pan_scan_rect_left_offset[i], {"pan_scan_rect_left_offset", n}, INT32_MIN + 1, INT32_MAX);
      io.SE(pan_scan_rect_right_offset[i], {"pan_scan_rect_right_offset", n}, INT32_MIN + 1, INT32_MAX);
      io.SE(pan_scan_rect_top_offset[i], {"pan_scan_rect_top_offset", n}, INT32_MIN + 1, INT32_MAX);
      io.SE(pan_scan_rect_bottom_offset[i], {"pan_scan_rect_bottom_offset", n}, INT32_MIN + 1, INT32_MAX);
    }
    io.UE(pan_scan_rect_repetition_period, "pan_scan_rect_repetition_period", 0, 16384);
  }
};

}  // namespace SPL_H264
