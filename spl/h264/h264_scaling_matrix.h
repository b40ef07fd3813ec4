#pragma once
// The scaling lists of a sequence or picture parameter set: the present
// flags and scaling_list() (7.3.2.1.1.1) for each list, 4x4 lists 0..5 and
// 8x8 lists 6..11 (6 and 7 only, unless chroma_format_idc is 3).

#include <cstdint>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

// Raster position (row * N + column) of scan position j in the frame
// zig-zag scans (8.5.6).
extern const uint8_t kZigZag4x4[16];
extern const uint8_t kZigZag8x8[64];

struct H264ScalingMatrix {
  static constexpr int32_t kMaxLists = 12;

  // seq_scaling_list_present_flag / pic_scaling_list_present_flag.
  int32_t scaling_list_present_flag[kMaxLists] = {};
  // The coded delta_scale values of each list; the coding stops early when
  // the rest of a list repeats its last entry.
  int8_t delta_scale[kMaxLists][64] = {};
  uint8_t delta_scale_count[kMaxLists] = {};
  // The lists, entry (column x, row y) at x * N + y (N = 4 or 8). Lists
  // not sent, or sent as "use the default", are left at zero.
  int16_t scaling_list_4x4[6][16] = {};
  int16_t scaling_list_8x8[6][64] = {};
  int32_t use_default_scaling_matrix_flag[kMaxLists] = {};

  // count lists: 8, or 12 for chroma_format_idc 3 (sequence parameter set);
  // 6 + 2 or 6 with the 8x8 transform (picture parameter set).
  template <class IO>
  void Syntax(IO& io, int32_t count, const char* presentName) {
    for (int32_t i = 0; i < count && i < kMaxLists && io.Ok(); ++i) {
      io.Flag(scaling_list_present_flag[i], {presentName, i});
      if (scaling_list_present_flag[i]) ListSyntax(io, i);
    }
  }

 private:
  template <class IO>
  void ListSyntax(IO& io, int32_t i) {
    const bool small = i < 6;
    const int32_t size = small ? 16 : 64;
    int16_t* list = small ? scaling_list_4x4[i] : scaling_list_8x8[i - 6];
    const uint8_t* scan = small ? kZigZag4x4 : kZigZag8x8;
    const int32_t n = small ? 4 : 8;
    int32_t last = 8;
    int32_t next = 8;
    bool useDefault = false;
    for (int32_t j = 0; j < size && io.Ok(); ++j) {
      if (next != 0) {
        io.SE(delta_scale[i][j], {"delta_scale", j}, -128, 127);
        io.Infer(delta_scale_count[i], j + 1);
        next = (last + delta_scale[i][j] + 256) % 256;
        useDefault = j == 0 && next == 0;
      }
      const int32_t value = next == 0 ? last : next;
      const int32_t raster = scan[j];
      if (!useDefault) io.Infer(list[raster % n * n + raster / n], value);
      last = value;
    }
    io.Infer(use_default_scaling_matrix_flag[i], useDefault ? 1 : 0);
  }
};

}  // namespace SPL_H264
