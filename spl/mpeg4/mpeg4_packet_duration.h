#pragma once
// What a multiplex's MPEG-4 Part 2 layer tells FFmpeg's demultiplexer of
// its packets, by which it fills in their missing stamps.

#include <cstdint>

#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"

namespace SPL_MPEG4 {

// A packet's duration in 100 ns (0 for none), whole 90 kHz ticks of the
// layer's rate: its ticks per second over the fixed increment (1 where
// none is fixed), where that is one FFmpeg takes as a picture rate (below
// 1000 per increment).
inline int64_t PacketDuration(const MPEG4HdrVidObjLayer& vol) {
  const int64_t num = vol.vop_time_increment_resolution;
  const int64_t den = vol.fixed_vop_rate && vol.fixed_vop_time_increment ? vol.fixed_vop_time_increment : 1;
  return num > 0 && den * 1000 > num ? (90'000 * den / num) * 1000 / 9 : 0;
}

// Whether the layer says it may code B-VOPs: its decoder then holds each
// reference back until the next one.
inline bool HoldsReferences(const MPEG4HdrVidObjLayer& vol) {
  return vol.vol_control_parameters && !vol.low_delay;
}

}  // namespace SPL_MPEG4
