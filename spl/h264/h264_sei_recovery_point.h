#pragma once
// recovery_point() SEI message (D.1.7, payload type 6).

#include <cstdint>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264SeiRecoveryPoint {
  uint8_t present = 0;
  uint32_t recovery_frame_cnt = 0;
  int32_t exact_match_flag = 0;
  int32_t broken_link_flag = 0;
  uint8_t changing_slice_group_idc = 0;

  template <class IO>
  void Syntax(IO& io) {
    // At most MaxFrameNum - 1, which is below 2^16.
    io.UE(recovery_frame_cnt, "recovery_frame_cnt", 0, 65535);
    io.Flag(exact_match_flag, "exact_match_flag");
    io.Flag(broken_link_flag, "broken_link_flag");
    io.U(2, changing_slice_group_idc, "changing_slice_group_idc");
  }
};

}  // namespace SPL_H264
