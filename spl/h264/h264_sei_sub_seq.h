/*
 * Describes two SEI payloads about sub-sequences: one places a picture in its sub-sequence, the
 * other gives rate figures per layer. Each Syntax hands its elements to the IO in bitstream order
 * and leaves present to the caller.
 */
#pragma once
// sub_seq_info() and sub_seq_layer_characteristics() SEI messages (D.1.11,
// D.1.12, payload types 10 and 11).

#include <cstdint>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264SeiSubSeqInfo {
  uint8_t present = 0;
  uint8_t sub_seq_layer_num = 0;
  uint16_t sub_seq_id = 0;
  int32_t first_ref_pic_flag = 0;
  int32_t leading_non_ref_pic_flag = 0;
  int32_t last_pic_flag = 0;
  int32_t sub_seq_frame_num_flag = 0;
  uint32_t sub_seq_frame_num = 0;

  template <class IO>
  void Syntax(IO& io) {
    io.UE(sub_seq_layer_num, "sub_seq_layer_num", 0, 255);
    io.UE(sub_seq_id, "sub_seq_id", 0, 65535);
    io.Flag(first_ref_pic_flag, "first_ref_pic_flag");
    io.Flag(leading_non_ref_pic_flag, "leading_non_ref_pic_flag");
    io.Flag(last_pic_flag, "last_pic_flag");
    io.Flag(sub_seq_frame_num_flag, "sub_seq_frame_num_flag");
    // The number is coded only when its flag is set. Otherwise the field keeps its earlier value,
    // so test the flag before using it.
    if (sub_seq_frame_num_flag) io.UE(sub_seq_frame_num, "sub_seq_frame_num", 0, 0xFFFFFFFEu);
  }
};

struct H264SeiSubSeqLayerCharacteristics {
  static constexpr uint32_t kMaxLayers = 256;

  uint8_t present = 0;
  uint8_t num_sub_seq_layers_minus1 = 0;
  int32_t accurate_statistics_flag[kMaxLayers] = {};
  uint16_t average_bit_rate[kMaxLayers] = {};
  uint16_t average_frame_rate[kMaxLayers] = {};

  template <class IO>
  void Syntax(IO& io) {
    io.UE(num_sub_seq_layers_minus1, "num_sub_seq_layers_minus1", 0, kMaxLayers - 1);
    // i is wider than the 8-bit count, so a count of 255 ends the loop at i = 256 instead of
    // wrapping. The reader stores a value before judging it: 300 is kept as 44, but io.Ok() is
    // then false and no layer is read.
    for (uint32_t i = 0; i <= num_sub_seq_layers_minus1 && io.Ok(); ++i) {
      const auto n = static_cast<int32_t>(i);
      io.Flag(accurate_statistics_flag[i], {"accurate_statistics_flag", n});
      io.U(16, average_bit_rate[i], {"average_bit_rate", n});
      io.U(16, average_frame_rate[i], {"average_frame_rate", n});
    }
  }
};

}  // namespace SPL_H264
