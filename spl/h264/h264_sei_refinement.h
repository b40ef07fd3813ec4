/*
 * Describes three SEI payloads as plain fields, each with a Syntax template that passes its
 * elements to the IO in bitstream order. Syntax leaves present alone, so whoever runs it must set
 * that field. An end message refers to its start by progressive_refinement_id, but nothing here
 * pairs the two.
 */
#pragma once
// progressive_refinement_segment_start() and _end() (D.1.16, D.1.17,
// payload types 16 and 17) and deblocking_filter_display_preference()
// (D.1.20, payload type 20): the messages about how a picture is refined
// and shown.

#include <cstdint>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264SeiRefinementStart {
  uint8_t present = 0;
  uint32_t progressive_refinement_id = 0;
  uint32_t num_refinement_steps_minus1 = 0;

  template <class IO>
  void Syntax(IO& io) {
    io.UE(progressive_refinement_id, "progressive_refinement_id", 0, 0xFFFFFFFEu);
    // The upper bound keeps the real step count within 32 bits: 0xFFFFFFFE + 1 is 0xFFFFFFFF.
    io.UE(num_refinement_steps_minus1, "num_refinement_steps_minus1", 0, 0xFFFFFFFEu);
  }
};

struct H264SeiRefinementEnd {
  uint8_t present = 0;
  uint32_t progressive_refinement_id = 0;

  template <class IO>
  void Syntax(IO& io) {
    io.UE(progressive_refinement_id, "progressive_refinement_id", 0, 0xFFFFFFFEu);
  }
};

struct H264SeiDeblockingPreference {
  uint8_t present = 0;
  int32_t deblocking_display_preference_cancel_flag = 0;
  int32_t display_prior_to_deblocking_preferred_flag = 0;
  int32_t dec_frame_buffering_constraint_flag = 0;
  uint32_t deblocking_display_preference_repetition_period = 0;

  template <class IO>
  void Syntax(IO& io) {
    io.Flag(deblocking_display_preference_cancel_flag, "deblocking_display_preference_cancel_flag");
    // A cancelling message carries no further elements, so reading on would take bits that are not
    // its own. The fields below then keep their earlier values, 0 in a fresh struct.
    if (deblocking_display_preference_cancel_flag) return;
    io.Flag(display_prior_to_deblocking_preferred_flag, "display_prior_to_deblocking_preferred_flag");
    io.Flag(dec_frame_buffering_constraint_flag, "dec_frame_buffering_constraint_flag");
    io.UE(deblocking_display_preference_repetition_period, "deblocking_display_preference_repetition_period", 0, 16384);
  }
};

}  // namespace SPL_H264
