/*
 * Scans the start-code units for the first sequence parameter set that parses and returns its
 * reorder depth, limited to 16.
 */
#include "outside/avisplitter/avi_h264_headers.h"

#include <algorithm>

#include "spl/h264/h264_hdr_seq_par_set.h"

namespace avisplitter {

std::optional<uint32_t> H264ReorderDepth(std::span<const uint8_t> data) {
  // No decoder holds back more pictures than its buffer has frames.
  constexpr uint32_t kMostHeldBack = 16;
  const uint8_t* p = data.data();
  const uint32_t size = uint32_t(std::min<size_t>(data.size(), UINT32_MAX));
  for (uint32_t i = 0; i + 3 < size; ++i) {
    if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1 || (p[i + 3] & 0x1F) != SPL_H264::NalSeqParSet) continue;
    const uint8_t* nal = p + i + 3;
    SPL_H264::H264HdrSeqParSet sps;
    // A set that does not parse is passed over, so a later one can still answer. nal points at the
    // unit's header byte, just past 00 00 01.
    if (!sps.ParseNal(nal, SPL_H264::NalUnitSize(nal, size - (i + 3)))) continue;
    if (!sps.vui_parameters_present_flag || !sps.vui.bitstream_restriction_flag) return 0;
    return std::min(sps.vui.num_reorder_frames, kMostHeldBack);
  }
  return std::nullopt;
}

}  // namespace avisplitter
