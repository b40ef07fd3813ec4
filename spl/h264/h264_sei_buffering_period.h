/*
 * Passes the message's fields through io in coded order. The parameter set id comes first, because
 * the set it names decides whether NAL and VCL delays follow, how many there are and how wide each
 * is. Syntax then hands each HRD's count and arrays to Delays, NAL before VCL.
 */
#pragma once
// buffering_period() SEI message (D.1.1, payload type 0).

#include <algorithm>
#include <cstdint>

#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hrd_parameters.h"
#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264SeiBufferingPeriod {
  static constexpr uint32_t kMaxCpbCount = H264HrdParameters::kMaxCpbCount;

  uint8_t present = 0;
  uint32_t seq_parameter_set_id = 0;
  uint32_t nal_count = 0;  // cpb_cnt_minus1 + 1 of the NAL HRD, 0 without one
  uint32_t nal_initial_cpb_removal_delay[kMaxCpbCount] = {};
  uint32_t nal_initial_cpb_removal_delay_offset[kMaxCpbCount] = {};
  uint32_t vcl_count = 0;
  uint32_t vcl_initial_cpb_removal_delay[kMaxCpbCount] = {};
  uint32_t vcl_initial_cpb_removal_delay_offset[kMaxCpbCount] = {};

  // spsOf(id): the sequence parameter set with that id, or null. The message
  // cannot be read without the one it names.
  template <class IO, class SpsOf>
  void Syntax(IO& io, const SpsOf& spsOf) {
    io.UE(seq_parameter_set_id, "seq_parameter_set_id", 0, 31);
    // The lookup runs only while io is still good, so an id that failed is not looked up. That
    // case and an unknown id both give null, and the message ends before any delay.
    const H264HdrSeqParSet* sps = io.Ok() ? spsOf(seq_parameter_set_id) : nullptr;
    io.Require(sps != nullptr);
    if (!sps) return;
    const bool vui = sps->vui_parameters_present_flag != 0;
    const H264VuiParameters& v = sps->vui;
    Delays(io, vui && v.nal_hrd_parameters_present_flag, v.nal_hrd, nal_count, nal_initial_cpb_removal_delay,
           nal_initial_cpb_removal_delay_offset);
    Delays(io, vui && v.vcl_hrd_parameters_present_flag, v.vcl_hrd, vcl_count, vcl_initial_cpb_removal_delay,
           vcl_initial_cpb_removal_delay_offset);
  }

 private:
  template <class IO>
  static void Delays(IO& io, bool present, const H264HrdParameters& hrd, uint32_t& count, uint32_t* delay,
                     uint32_t* offset) {
    io.Infer(count, present ? hrd.CpbCount() : 0);
    // Without the HRD the count is 0 and this width goes unused. A length field of 23 with two
    // CPBs gives four 24-bit fields: delay 0, offset 0, delay 1, offset 1.
    const int32_t bits = hrd.initial_cpb_removal_delay_length_minus1 + 1;
    for (uint32_t i = 0; i < std::min(count, kMaxCpbCount) && io.Ok(); ++i) {
      io.U(bits, delay[i], {"initial_cpb_removal_delay", static_cast<int32_t>(i)});
      io.U(bits, offset[i], {"initial_cpb_removal_delay_offset", static_cast<int32_t>(i)});
    }
  }
};

}  // namespace SPL_H264
