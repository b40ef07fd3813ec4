#pragma once
// pic_timing() SEI message (D.1.2, payload type 1) with its clock
// timestamps, and the meaning of pic_struct (Table D-1).

#include <cstdint>

#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

// pic_struct 0..15 as the analyser shows it.
inline constexpr const char* kPicStructNames[16] = {
    "frame",
    "top field",
    "bottom field",
    "top field, bottom field",
    "bottom field, top field",
    "top field, bottom field, top field",
    "bottom field, top field, bottom field",
    "frame doubling",
    "frame tripling",
    "reserved", "reserved", "reserved", "reserved", "reserved", "reserved", "reserved",
};
// NumClockTS of pic_struct; 0 for the reserved values 9..15.
uint32_t NumClockTS(uint32_t pic_struct);
// Frame periods the picture is displayed for: 1.5 for pic_struct 5 and 6,
// 2 for 7, 3 for 8, else 1.
float FramePeriods(uint32_t pic_struct);

struct H264ClockTimestamp {
  uint32_t clock_timestamp_flag = 0;
  uint8_t ct_type = 0;
  uint32_t nuit_field_based_flag = 0;
  uint8_t counting_type = 0;
  uint32_t full_timestamp_flag = 0;
  uint32_t discontinuity_flag = 0;
  uint32_t cnt_dropped_flag = 0;
  uint8_t n_frames = 0;
  uint32_t seconds_flag = 0;
  uint8_t seconds_value = 0;
  uint32_t minutes_flag = 0;
  uint8_t minutes_value = 0;
  uint32_t hours_flag = 0;
  uint8_t hours_value = 0;
  int32_t time_offset = 0;

  template <class IO>
  void Syntax(IO& io, int32_t time_offset_length) {
    io.U(2, ct_type, "ct_type", 0, 2);
    io.Flag(nuit_field_based_flag, "nuit_field_based_flag");
    io.U(5, counting_type, "counting_type", 0, 6);
    io.Flag(full_timestamp_flag, "full_timestamp_flag");
    io.Flag(discontinuity_flag, "discontinuity_flag");
    io.Flag(cnt_dropped_flag, "cnt_dropped_flag");
    io.U(8, n_frames, "n_frames");
    if (full_timestamp_flag) {
      io.U(6, seconds_value, "seconds_value", 0, 59);
      io.U(6, minutes_value, "minutes_value", 0, 59);
      io.U(5, hours_value, "hours_value", 0, 23);
    } else {
      io.Flag(seconds_flag, "seconds_flag");
      if (seconds_flag) {
        io.U(6, seconds_value, "seconds_value", 0, 59);
        io.Flag(minutes_flag, "minutes_flag");
        if (minutes_flag) {
          io.U(6, minutes_value, "minutes_value", 0, 59);
          io.Flag(hours_flag, "hours_flag");
          if (hours_flag) io.U(5, hours_value, "hours_value", 0, 23);
        }
      }
    }
    if (time_offset_length > 0) io.I(time_offset_length, time_offset, "time_offset");
  }
};

struct H264SeiPicTiming {
  uint8_t present = 0;
  uint32_t cpb_removal_delay = 0;
  uint32_t dpb_output_delay = 0;
  uint32_t pic_struct = 0;
  uint32_t num_clock_ts = 0;  // NumClockTS of pic_struct
  float frame_periods = 1.0f;
  H264ClockTimestamp clock_timestamps[3];

  // sps: the active sequence parameter set, whose VUI tells which fields the
  // message has. A message with a reserved pic_struct is not read.
  template <class IO>
  void Syntax(IO& io, const H264HdrSeqParSet& sps) {
    const bool vui = sps.vui_parameters_present_flag != 0;
    const H264VuiParameters& v = sps.vui;
    io.Require(vui && (v.CpbDpbDelaysPresent() || v.pic_struct_present_flag));
    if (!vui) return;
    if (v.CpbDpbDelaysPresent()) {
      const H264HrdParameters& hrd = v.DelayHrd();
      io.U(hrd.cpb_removal_delay_length_minus1 + 1, cpb_removal_delay, "cpb_removal_delay");
      io.U(hrd.dpb_output_delay_length_minus1 + 1, dpb_output_delay, "dpb_output_delay");
    }
    if (v.pic_struct_present_flag) {
      io.U(4, pic_struct, "pic_struct", 0, 8);
      io.Infer(num_clock_ts, NumClockTS(pic_struct));
      io.Infer(frame_periods, FramePeriods(pic_struct));
      // time_offset_length is 24 when no HRD gives it (E.2.2).
      const int32_t offsetLength = v.CpbDpbDelaysPresent() ? v.DelayHrd().time_offset_length : 24;
      for (uint32_t i = 0; i < num_clock_ts && i < 3 && io.Ok(); ++i) {
        H264ClockTimestamp& ts = clock_timestamps[i];
        io.Flag(ts.clock_timestamp_flag, {"clock_timestamp_flag", static_cast<int32_t>(i)});
        if (ts.clock_timestamp_flag) ts.Syntax(io, offsetLength);
      }
    }
  }
};

}  // namespace SPL_H264
