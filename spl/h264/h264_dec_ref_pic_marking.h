#pragma once
// dec_ref_pic_marking() (7.3.3.3) of a reference slice's header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264DecRefPicMarking {
  // Operations a slice may list, the final 0 included.
  static constexpr uint32_t kMaxOperations = 66;
  // memory_management_control_operation 5: every reference picture is
  // dropped and picture order counts start again.
  static constexpr uint8_t kResetAll = 5;
  static constexpr uint32_t kFewOperations = 4;

  struct Operation {
    uint8_t memory_management_control_operation = 0;
    uint32_t difference_of_pic_nums_minus1 = 0;
    uint32_t long_term_pic_num = 0;
    uint32_t long_term_frame_idx = 0;
    uint32_t max_long_term_frame_idx_plus1 = 0;
  };

  int32_t no_output_of_prior_pics_flag = 0;
  int32_t long_term_reference_flag = 0;
  int32_t adaptive_ref_pic_marking_mode_flag = 0;
  uint8_t operation_count = 0;  // the final 0 included
  Operation operations[kMaxOperations];

  // Back to a fresh structure's zeros when at most `used` operations were
  // set.
  void ClearUsed(uint8_t used) {
    static_assert(offsetof(H264DecRefPicMarking, operations) + sizeof(operations) == sizeof(H264DecRefPicMarking),
                  "the operations come last");
    std::memset(static_cast<void*>(this), 0, offsetof(H264DecRefPicMarking, operations));
    // Cleared bytes, padding included, as Reset leaves them; most slices
    // list no operation, and skip the call.
    // A few operations are cleared by fixed stores rather than a call.
    if (used == 0) return;
    if (used <= kFewOperations) std::memset(static_cast<void*>(operations), 0, kFewOperations * sizeof(Operation));
    else std::memset(static_cast<void*>(operations), 0, std::min<uint32_t>(used, kMaxOperations) * sizeof(Operation));
  }

  bool HasResetAll() const {
    for (uint32_t i = 0; i < operation_count && i < kMaxOperations; ++i)
      if (operations[i].memory_management_control_operation == kResetAll) return true;
    return false;
  }

  template <class IO>
  void Syntax(IO& io, bool idr) {
    if (idr) {
      io.Flag(no_output_of_prior_pics_flag, "no_output_of_prior_pics_flag");
      io.Flag(long_term_reference_flag, "long_term_reference_flag");
      return;
    }
    io.Flag(adaptive_ref_pic_marking_mode_flag, "adaptive_ref_pic_marking_mode_flag");
    if (!adaptive_ref_pic_marking_mode_flag) return;
    uint32_t i = 0;
    while (io.Ok()) {
      if (i == kMaxOperations) {
        io.Require(false);
        break;
      }
      Operation& op = operations[i++];
      io.UE(op.memory_management_control_operation, "memory_management_control_operation", 0, 6);
      const uint8_t mmco = op.memory_management_control_operation;
      if (mmco == 1 || mmco == 3)
        io.UE(op.difference_of_pic_nums_minus1, "difference_of_pic_nums_minus1", 0, 0xFFFFFFFEu);
      if (mmco == 2) io.UE(op.long_term_pic_num, "long_term_pic_num", 0, 0xFFFFFFFEu);
      if (mmco == 3 || mmco == 6) io.UE(op.long_term_frame_idx, "long_term_frame_idx", 0, 15);
      if (mmco == 4) io.UE(op.max_long_term_frame_idx_plus1, "max_long_term_frame_idx_plus1", 0, 16);
      if (mmco == 0) break;
    }
    io.Infer(operation_count, i);
  }
};

}  // namespace SPL_H264
