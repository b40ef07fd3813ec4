/*
 * Holds one set of decoder buffer parameters and passes its fields in bitstream order to the
 * caller's IO object. The entry count goes first because it decides how many per-entry values
 * follow.
 */
#pragma once
// hrd_parameters() (E.1.2), the NAL or VCL hypothetical reference decoder
// of a sequence parameter set's VUI.

#include <algorithm>
#include <cstdint>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264HrdParameters {
  // cpb_cnt_minus1 ranges over 0..31, so every entry is kept.
  static constexpr uint32_t kMaxCpbCount = 32;

  uint32_t cpb_cnt_minus1 = 0;
  uint8_t bit_rate_scale = 0;
  uint8_t cpb_size_scale = 0;
  uint32_t bit_rate_value_minus1[kMaxCpbCount] = {};
  uint32_t cpb_size_value_minus1[kMaxCpbCount] = {};
  int32_t cbr_flag[kMaxCpbCount] = {};
  // Stored less one: 0..31 stands for 1..32 bits.
  uint8_t initial_cpb_removal_delay_length_minus1 = 0;
  uint8_t cpb_removal_delay_length_minus1 = 0;
  uint8_t dpb_output_delay_length_minus1 = 0;
  // Stored as is, unlike the lengths above: 0 means zero bits.
  uint8_t time_offset_length = 0;

  // Entries in use.
  uint32_t CpbCount() const { return std::min(cpb_cnt_minus1 + 1, kMaxCpbCount); }

  template <class IO>
  void Syntax(IO& io) {
    io.UE(cpb_cnt_minus1, "cpb_cnt_minus1", 0, kMaxCpbCount - 1);
    io.U(4, bit_rate_scale, "bit_rate_scale");
    io.U(4, cpb_size_scale, "cpb_size_scale");
    // Ends at the first failed read; CpbCount() also caps the index at 31.
    for (uint32_t i = 0; i < CpbCount() && io.Ok(); ++i) {
      const auto n = static_cast<int32_t>(i);
      // The top value, 2^32 - 2, leaves room to add the one back in 32 bits.
      io.UE(bit_rate_value_minus1[i], {"bit_rate_value_minus1", n}, 0, 0xFFFFFFFEu);
      io.UE(cpb_size_value_minus1[i], {"cpb_size_value_minus1", n}, 0, 0xFFFFFFFEu);
      io.Flag(cbr_flag[i], {"cbr_flag", n});
    }
    io.U(5, initial_cpb_removal_delay_length_minus1, "initial_cpb_removal_delay_length_minus1");
    io.U(5, cpb_removal_delay_length_minus1, "cpb_removal_delay_length_minus1");
    io.U(5, dpb_output_delay_length_minus1, "dpb_output_delay_length_minus1");
    io.U(5, time_offset_length, "time_offset_length");
  }
};

}  // namespace SPL_H264
