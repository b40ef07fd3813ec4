/*
 * Reads a sequence parameter set unit and derives timing and picture order count values from its
 * fields. ParseNal clears the old fields first, so a unit of another type leaves none of them
 * behind.
 */
#include "spl/h264/h264_hdr_seq_par_set.h"

namespace SPL_H264 {

const char* ProfileName(uint8_t profile_idc) {
  for (const H264ProfileName& entry : kProfileNames)
    if (entry.profile_idc == profile_idc) return entry.name;
  return "Unknown";
}

bool HasChromaFormatFields(uint8_t profile_idc) {
  switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 138: case 139: case 134: case 135: case 144:
      return true;
    default:
      return false;
  }
}

bool H264HdrSeqParSet::ParseNal(const uint8_t* nal, uint32_t size) {
  Reset();
  if (!ReadNalHeader(nal, size) || nal_unit_type != NalSeqParSet) return false;
  H264BitstreamReader bits = PayloadReader(nal, size);
  H264SyntaxReader io(bits);
  Syntax(io);
  return Conclude(io, bits);
}

int64_t H264HdrSeqParSet::GetFrameDuration() const {
  if (!valid_) return 333'333;
  // With num_units_in_tick 1001 and time_scale 60000 this gives 333,666, truncated; a zero in
  // either takes the fallback below.
  if (vui_parameters_present_flag && vui.timing_info_present_flag && vui.num_units_in_tick && vui.time_scale)
    return int64_t{20'000'000} * vui.num_units_in_tick / vui.time_scale;
  // Coded height before cropping: 1080-line video counts as 68 * 16 = 1088.
  const uint64_t lines = FrameHeightInMbs() * 16;
  return lines == 576 || lines == 288 ? 400'000 : 333'333;
}

int64_t H264HdrSeqParSet::ExpectedDeltaPerPicOrderCntCycle() const {
  int64_t sum = 0;
  // The second bound keeps the index inside the table whatever the count holds.
  for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle && i < kMaxRefFramesInPocCycle; ++i)
    sum += offset_for_ref_frame[i];
  return sum;
}

}  // namespace SPL_H264
