/*
 * Turns an H.264 sequence parameter set into picture edges, sample aspect and timing.
 * ReadAvcSequenceFacts first resets the output, so a refusal leaves defaults, then lets the
 * library parse and works on the parsed fields. AvcSampleAspect resolves the ratios that are coded
 * as a table index.
 */
#include "mp4demux/boxes/avc_sequence_facts.h"

#include "spl/h264/h264_hdr_seq_par_set.h"

namespace mp4demux {

bool AvcSampleAspect(uint8_t idc, uint16_t* x, uint16_t* y) {
  static constexpr uint16_t kAspects[17][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                               {24, 11}, {20, 11}, {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                               {64, 33}, {160, 99}, {4, 3},  {3, 2},   {2, 1}};
  // A refusal leaves both outputs untouched, so the caller supplies its own ratio.
  if (idc == 0 || idc > 16) return false;
  *x = kAspects[idc][0];
  *y = kAspects[idc][1];
  return true;
}

bool ReadAvcSequenceFacts(const uint8_t* nal, uint32_t size, AvcSequenceFacts* facts) {
  *facts = AvcSequenceFacts();
  if (!nal || size < 2) return false;
  SPL_H264::H264HdrSeqParSet sps;
  // A set whose tail is damaged still gives the fields before the damage;
  // only the start must be a sequence parameter set.
  sps.ParseNal(nal, size);
  // The low five bits of the header byte are the NAL unit type: 0x67 gives 7 and passes, 0x68
  // gives 8 and does not.
  if ((nal[0] & 0x1F) != 7) return false;
  facts->profile = sps.profile_idc;
  facts->level = sps.level_idc;
  facts->constraintSet0 = static_cast<uint8_t>(sps.constraint_set0_flag);
  facts->constraintSet1 = static_cast<uint8_t>(sps.constraint_set1_flag);
  facts->constraintSet2 = static_cast<uint8_t>(sps.constraint_set2_flag);
  // Crop units of 7.4.2.1.1, by chroma format and frame or field coding.
  const uint32_t chroma = sps.ChromaArrayType();
  const uint64_t cropX = chroma == 1 || chroma == 2 ? 2 : 1;
  // Field coding doubles the vertical unit: one 4:2:0 offset step is 2 lines with frame coding and
  // 4 without.
  const uint64_t cropY = (chroma == 1 ? 2 : 1) * (sps.frame_mbs_only_flag ? 1 : 2);
  const uint64_t width = sps.PicWidthInMbs() * 16;
  const uint64_t height = sps.FrameHeightInMbs() * 16;
  uint64_t left = 0, top = 0, right = width, bottom = height;
  if (sps.frame_cropping_flag) {
    left = cropX * sps.frame_crop_left_offset;
    top = cropY * sps.frame_crop_top_offset;
    const uint64_t cutRight = cropX * sps.frame_crop_right_offset;
    const uint64_t cutBottom = cropY * sps.frame_crop_bottom_offset;
    right = cutRight < width ? width - cutRight : 0;
    // With 68 macroblock rows and a 4:2:0 frame-coded bottom offset of 4, 1088 lines lose 8 and
    // the edge is 1080. A cut of the full height or more gives 0 instead of wrapping.
    bottom = cutBottom < height ? height - cutBottom : 0;
  }
  const auto clamp = [](uint64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  facts->rect[0] = clamp(left);
  facts->rect[1] = clamp(top);
  facts->rect[2] = clamp(right);
  facts->rect[3] = clamp(bottom);
  if (!sps.vui_parameters_present_flag) return true;
  const auto& vui = sps.vui;
  if (vui.aspect_ratio_info_present_flag) {
    // 255 means the ratio is written out in the stream instead of indexed.
    if (vui.aspect_ratio_idc == 255) {
      facts->sarX = vui.sar_width;
      facts->sarY = vui.sar_height;
    } else if (!AvcSampleAspect(vui.aspect_ratio_idc, &facts->sarX, &facts->sarY)) {
      // Index 0 and the reserved ones count as square samples.
      facts->sarX = facts->sarY = 1;
    }
  }
  if (vui.timing_info_present_flag) {
    facts->numUnitsInTick = vui.num_units_in_tick;
    facts->timeScale = vui.time_scale;
    facts->fixedFrameRate = static_cast<uint32_t>(vui.fixed_frame_rate_flag);
  }
  return true;
}

}  // namespace mp4demux
