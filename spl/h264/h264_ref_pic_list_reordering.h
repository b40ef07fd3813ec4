#pragma once
// ref_pic_list_modification() (7.3.3.1; ref_pic_list_reordering() in the
// first edition) of a slice header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264RefPicListReordering {
  // At most num_ref_idx_lX_active_minus1 + 1 (up to 32) changes, then the
  // command 3 that ends the list.
  static constexpr uint32_t kMaxCommands = 33;
  static constexpr uint8_t kEndOfList = 3;
  static constexpr uint32_t kFewCommands = 4;

  struct Command {
    uint8_t reordering_of_pic_nums_idc = 0;  // modification_of_pic_nums_idc
    uint32_t abs_diff_pic_num_minus1 = 0;
    uint32_t long_term_pic_num = 0;
  };

  int32_t ref_pic_list_reordering_flag_l0 = 0;  // ref_pic_list_modification_flag_l0
  int32_t ref_pic_list_reordering_flag_l1 = 0;
  // Commands of list 0 and list 1, the final 3 included.
  uint8_t command_count[2] = {};
  Command commands[2][kMaxCommands];

  // Back to a fresh structure's zeros when at most used[l] commands of list
  // l were set: the lists are long and mostly unused.
  void ClearUsed(const uint8_t used[2]) {
    static_assert(offsetof(H264RefPicListReordering, commands) + sizeof(commands) == sizeof(H264RefPicListReordering),
                  "the commands come last");
    std::memset(static_cast<void*>(this), 0, offsetof(H264RefPicListReordering, commands));
    // Cleared bytes, padding included, as Reset leaves them; most slices
    // change no list, and skip the call.
    // A list mostly changes a few entries: the first kFewCommands are then
    // cleared by fixed stores rather than a call.
    for (int32_t l = 0; l < 2; ++l) {
      if (used[l] == 0) continue;
      if (used[l] <= kFewCommands) std::memset(static_cast<void*>(commands[l]), 0, kFewCommands * sizeof(Command));
      else std::memset(static_cast<void*>(commands[l]), 0, std::min<uint32_t>(used[l], kMaxCommands) * sizeof(Command));
    }
  }

  // lists: 1 for P and SP slices, 2 for B slices, 0 for I and SI.
  // numRefIdxActiveMinus1: of each list; maxPicNum: MaxPicNum (7.4.3).
  template <class IO>
  void Syntax(IO& io, int32_t lists, const uint32_t numRefIdxActiveMinus1[2], uint32_t maxPicNum) {
    if (lists >= 1) {
      io.Flag(ref_pic_list_reordering_flag_l0, "ref_pic_list_modification_flag_l0");
      if (ref_pic_list_reordering_flag_l0) List(io, 0, numRefIdxActiveMinus1[0], maxPicNum);
    }
    if (lists >= 2) {
      io.Flag(ref_pic_list_reordering_flag_l1, "ref_pic_list_modification_flag_l1");
      if (ref_pic_list_reordering_flag_l1) List(io, 1, numRefIdxActiveMinus1[1], maxPicNum);
    }
  }

 private:
  template <class IO>
  void List(IO& io, int32_t list, uint32_t numRefIdxActiveMinus1, uint32_t maxPicNum) {
    uint32_t i = 0;
    while (io.Ok()) {
      // A list that would change more entries than it has is malformed.
      if (i == kMaxCommands || i > numRefIdxActiveMinus1 + 1) {
        io.Require(false);
        break;
      }
      Command& c = commands[list][i++];
      io.UE(c.reordering_of_pic_nums_idc, "modification_of_pic_nums_idc", 0, 3);
      if (c.reordering_of_pic_nums_idc == 0 || c.reordering_of_pic_nums_idc == 1)
        io.UE(c.abs_diff_pic_num_minus1, "abs_diff_pic_num_minus1", 0, maxPicNum - 1);
      else if (c.reordering_of_pic_nums_idc == 2)
        io.UE(c.long_term_pic_num, "long_term_pic_num", 0, maxPicNum - 1);
      if (c.reordering_of_pic_nums_idc == kEndOfList) break;
    }
    io.Infer(command_count[list], i);
  }
};

}  // namespace SPL_H264
