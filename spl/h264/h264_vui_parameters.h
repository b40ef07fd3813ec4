/*
 * Holds the fields of a VUI block and walks them in bitstream order. Syntax() hands each field
 * with its name to the IO object it is given, so one walk serves whatever types offer Flag, U and
 * UE. A present flag goes first and decides whether the group behind it is visited, so an IO that
 * reads has to store the flag before Syntax() tests it. The HRD blocks are walked by their own
 * Syntax(), and two accessors tell later users whether delays are coded and which HRD gives their
 * lengths.
 */
#pragma once
// vui_parameters() (E.1.1): the video usability information of a sequence
// parameter set.

#include <cstdint>

#include "spl/h264/h264_hrd_parameters.h"
#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

// aspect_ratio_idc of a sample aspect ratio given as sar_width:sar_height.
constexpr uint8_t kExtendedSar = 255;

// Syntax() does not touch a field whose present flag is 0. Such a field keeps the value it had:
// the default in a fresh struct, an old value in a reused one.
struct H264VuiParameters {
  int32_t aspect_ratio_info_present_flag = 0;
  uint8_t aspect_ratio_idc = 0;
  // Visited only when aspect_ratio_idc is 255; with any other code sar_width and sar_height stay
  // as they were.
  uint16_t sar_width = 0;
  uint16_t sar_height = 0;
  int32_t overscan_info_present_flag = 0;
  int32_t overscan_appropriate_flag = 0;
  int32_t video_signal_type_present_flag = 0;
  uint8_t video_format = 0;
  int32_t video_full_range_flag = 0;
  int32_t colour_description_present_flag = 0;
  uint8_t colour_primaries = 0;
  uint8_t transfer_characteristics = 0;
  uint8_t matrix_coefficients = 0;
  int32_t chroma_loc_info_present_flag = 0;
  uint32_t chroma_sample_loc_type_top_field = 0;
  uint32_t chroma_sample_loc_type_bottom_field = 0;
  int32_t timing_info_present_flag = 0;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
  int32_t fixed_frame_rate_flag = 0;
  int32_t nal_hrd_parameters_present_flag = 0;
  H264HrdParameters nal_hrd;
  int32_t vcl_hrd_parameters_present_flag = 0;
  // DelayHrd() also returns this one when neither HRD is present, so its result means something
  // only while CpbDpbDelaysPresent() is true.
  H264HrdParameters vcl_hrd;
  int32_t low_delay_hrd_flag = 0;
  int32_t pic_struct_present_flag = 0;
  int32_t bitstream_restriction_flag = 0;
  int32_t motion_vectors_over_pic_boundaries_flag = 0;
  uint32_t max_bytes_per_pic_denom = 0;
  uint32_t max_bits_per_mb_denom = 0;
  uint32_t log2_max_mv_length_horizontal = 0;
  uint32_t log2_max_mv_length_vertical = 0;
  // Handed to the IO under the label max_num_reorder_frames, which differs from the member's name.
  uint32_t num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;

  // CpbDpbDelaysPresentFlag: picture timing carries cpb_removal_delay and
  // dpb_output_delay.
  bool CpbDpbDelaysPresent() const { return nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag; }
  // The HRD whose length fields the timing messages use: the NAL HRD, or the
  // VCL HRD when only that one is present.
  const H264HrdParameters& DelayHrd() const { return nal_hrd_parameters_present_flag ? nal_hrd : vcl_hrd; }

  // The order and widths of the calls are the format itself: moving or dropping one shifts every
  // field after it.
  template <class IO>
  void Syntax(IO& io) {
    io.Flag(aspect_ratio_info_present_flag, "aspect_ratio_info_present_flag");
    if (aspect_ratio_info_present_flag) {
      io.U(8, aspect_ratio_idc, "aspect_ratio_idc");
      if (aspect_ratio_idc == kExtendedSar) {
        io.U(16, sar_width, "sar_width");
        io.U(16, sar_height, "sar_height");
      }
    }
    io.Flag(overscan_info_present_flag, "overscan_info_present_flag");
    if (overscan_info_present_flag) io.Flag(overscan_appropriate_flag, "overscan_appropriate_flag");
    io.Flag(video_signal_type_present_flag, "video_signal_type_present_flag");
    if (video_signal_type_present_flag) {
      io.U(3, video_format, "video_format");
      io.Flag(video_full_range_flag, "video_full_range_flag");
      io.Flag(colour_description_present_flag, "colour_description_present_flag");
      if (colour_description_present_flag) {
        io.U(8, colour_primaries, "colour_primaries");
        io.U(8, transfer_characteristics, "transfer_characteristics");
        io.U(8, matrix_coefficients, "matrix_coefficients");
      }
    }
    io.Flag(chroma_loc_info_present_flag, "chroma_loc_info_present_flag");
    if (chroma_loc_info_present_flag) {
      io.UE(chroma_sample_loc_type_top_field, "chroma_sample_loc_type_top_field", 0, 5);
      io.UE(chroma_sample_loc_type_bottom_field, "chroma_sample_loc_type_bottom_field", 0, 5);
    }
    io.Flag(timing_info_present_flag, "timing_info_present_flag");
    if (timing_info_present_flag) {
      // Both values take the full 32 bits, so products need 64-bit arithmetic. No bounds are
      // passed for them, so code that divides by either has to test for 0.
      io.U(32, num_units_in_tick, "num_units_in_tick");
      io.U(32, time_scale, "time_scale");
      io.Flag(fixed_frame_rate_flag, "fixed_frame_rate_flag");
    }
    io.Flag(nal_hrd_parameters_present_flag, "nal_hrd_parameters_present_flag");
    if (nal_hrd_parameters_present_flag) nal_hrd.Syntax(io);
    io.Flag(vcl_hrd_parameters_present_flag, "vcl_hrd_parameters_present_flag");
    if (vcl_hrd_parameters_present_flag) vcl_hrd.Syntax(io);
    // Comes after both HRD blocks because either one calls for it: with NAL 0 and VCL 1 it is
    // visited once, with both 0 not at all.
    if (CpbDpbDelaysPresent()) io.Flag(low_delay_hrd_flag, "low_delay_hrd_flag");
    io.Flag(pic_struct_present_flag, "pic_struct_present_flag");
    io.Flag(bitstream_restriction_flag, "bitstream_restriction_flag");
    if (bitstream_restriction_flag) {
      io.Flag(motion_vectors_over_pic_boundaries_flag, "motion_vectors_over_pic_boundaries_flag");
      io.UE(max_bytes_per_pic_denom, "max_bytes_per_pic_denom", 0, 16);
      io.UE(max_bits_per_mb_denom, "max_bits_per_mb_denom", 0, 16);
      io.UE(log2_max_mv_length_horizontal, "log2_max_mv_length_horizontal", 0, 16);
      io.UE(log2_max_mv_length_vertical, "log2_max_mv_length_vertical", 0, 16);
      // At most MaxDpbFrames, which is 16 at every level.
      io.UE(num_reorder_frames, "max_num_reorder_frames", 0, 16);
      io.UE(max_dec_frame_buffering, "max_dec_frame_buffering", 0, 16);
    }
  }
};

}  // namespace SPL_H264
