/*
 * Derives a stream's descriptive text and figures from its picture copy. DescribeAvcStream picks
 * one sequence parameter set through DescribedSet, works out the cropped size and then the aspect
 * ratio, which depends on that size. Optional VUI data supplies the sample aspect ratio, bitrate
 * and frame rate; without it the ratio comes from AspectFromSize and the rates are 0. Sizes are
 * computed in 64 bits and narrowed at the end.
 */
#include "mainprog/views/avc/avc_stream_description.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "mainprog/views/names/name_of.h"
#include "mainprog/views/names/syntax_value_names.h"

using namespace avc_records;

namespace {

// Sample aspect ratios by aspect_ratio_idc 0 to 13 (0, unspecified, as 1:1).
constexpr uint32_t kSarNum[14] = {1, 1, 12, 10, 16, 40, 24, 20, 32, 80, 18, 15, 64, 160};
constexpr uint32_t kSarDen[14] = {1, 1, 11, 11, 11, 33, 11, 11, 11, 33, 11, 11, 33, 99};

// Both ids are range-checked before they index the tables, and a broken link falls through to the
// search below. The result points into p.sps, so the copy must stay unchanged meanwhile.
const AvcSpsRecord* DescribedSet(const AvcPictureCopy& p) {
  if (!p.slices.empty()) {
    const int32_t ppsId = p.slices.front().pic_parameter_set_id;
    if (ppsId >= 0 && ppsId < kAvcPpsSlots && p.pps[static_cast<size_t>(ppsId)].valid) {
      const int32_t spsId = p.pps[static_cast<size_t>(ppsId)].seq_parameter_set_id;
      if (spsId >= 0 && spsId < kAvcSpsSlots && p.sps[static_cast<size_t>(spsId)].valid)
        return &p.sps[static_cast<size_t>(spsId)];
    }
  }
  for (const AvcSpsRecord& sps : p.sps)
    if (sps.valid) return &sps;
  return nullptr;
}

std::string ProfileName(int32_t profile) {
  switch (profile) {
    case 66: return "Baseline";
    case 77: return "Main";
    case 88: return "Extended";
    case 100: return "High";
    case 110: return "High 10";
    case 122: return "High 4:2:2";
    case 144: return "High 4:4:4";
    default: return "Unknown";
  }
}

// The ratio of a stream with aspect information; empty when there is none
// to write.
std::string SignalledRatio(const AvcVuiRecord& vui, int64_t width, int64_t height) {
  uint64_t a, b;
  if (vui.aspect_ratio_idc >= 0 && vui.aspect_ratio_idc <= 13) {
    // The width is scaled to square samples: 704 × 576 with index 4 (16:11) gives 704 * 16 / 11 =
    // 1024, and dividing by 64 yields 16x9.
    a = static_cast<uint64_t>(width) * kSarNum[vui.aspect_ratio_idc] / kSarDen[vui.aspect_ratio_idc];
    b = static_cast<uint64_t>(height);
  } else if (vui.aspect_ratio_idc == 255) {
    uint64_t sarWidth = static_cast<uint32_t>(vui.sar_width), sarHeight = static_cast<uint32_t>(vui.sar_height);
    if (sarWidth == 0 || sarHeight == 0) sarWidth = sarHeight = 1;
    a = static_cast<uint64_t>(width);
    // Here the height is scaled instead: 1440 × 1080 with 4:3 samples gives 1080 * 3 / 4 = 810,
    // and dividing by 90 yields 16x9.
    b = static_cast<uint64_t>(height) * sarHeight / sarWidth;
  } else {
    return {};
  }
  if (a != 0 && b != 0) {
    const uint64_t g = std::gcd(a, b);
    a /= g;
    b /= g;
  }
  if (a == 0 || b == 0) return {};
  return fmt::format("{}x{}", a, b);
}

std::string RatioName(const AvcVuiRecord& vui) {
  if (vui.aspect_ratio_idc == 255) return fmt::format("(Extended_SAR({}:{}))", vui.sar_width, vui.sar_height);
  if (vui.aspect_ratio_idc >= 0 && vui.aspect_ratio_idc <= 13)
    return fmt::format("({})", syntax_names::AvcAspectRatioNames[static_cast<size_t>(vui.aspect_ratio_idc)]);
  return "(reserved)";
}

int32_t DeclaredBitrate(const AvcHrdRecord& hrd) {
  // Widened to 64 bits before the + 1, so the largest field value gives 2^32 instead of wrapping
  // to 0. With scale 0, 15624 gives 15625 << 6 = 1000000.
  const uint64_t value = static_cast<uint64_t>(static_cast<uint32_t>(hrd.bit_rate_value_minus1[0])) + 1;
  const int64_t shift = int64_t{hrd.bit_rate_scale} + 6;
  // Up to 2^32 << 21 in a valid stream: far above what 32 bits hold.
  if (shift < 0 || shift >= 32 || value > (uint64_t{INT32_MAX} >> shift)) return INT32_MAX;
  return static_cast<int32_t>(value << shift);
}

}  // namespace

std::string AspectFromSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return "error";
  const double r = static_cast<double>(width) / static_cast<double>(height);
  int64_t n = 0;
  int m = 1;
  // Stops at the first denominator whose product lies less than 0.1 above a whole number: 720 ×
  // 576 gives 1.25, 2.5, 3.75, 5.0 and so 5x4. At 21 the truncated product is taken as it is.
  for (;; ++m) {
    n = static_cast<int64_t>(r * m);
    if (std::fabs(r * m - static_cast<double>(n)) < 0.1 || m == 21) break;
  }
  return fmt::format("{}x{}", n, m);
}

HRESULT DescribeAvcStream(const AvcPictureCopy& picture, StreamDescription& info) {
  // Unsigned, so an overflowing sum wraps instead of being undefined, and the shift to bytes
  // leaves a value that fits int32_t.
  uint32_t bits = 0;
  for (const AvcMbInfo& mb : picture.mbs) bits += static_cast<uint32_t>(mb.size_bits);
  info.internalMbSizeSum = static_cast<int32_t>(bits >> 3);

  const AvcSpsRecord* found = DescribedSet(picture);
  const AvcSpsRecord& sps = found ? *found : picture.sps.front();
  info.interlace = sps.frame_mbs_only_flag ? "no" : "yes";
  if (!found) return E_FAIL;

  // Without frame_mbs_only_flag a map unit spans two macroblock rows: 34 units give 34 * 16 * 2 =
  // 1088 lines. A bottom crop offset of 2 in 4:2:0 then removes 2 * 4 = 8, leaving 1080.
  const int64_t frameFactor = sps.frame_mbs_only_flag ? 1 : 2;
  const int64_t codedWidth = (int64_t{sps.pic_width_in_mbs_minus1} + 1) * 16;
  const int64_t codedHeight = (int64_t{sps.pic_height_in_map_units_minus1} + 1) * 16 * frameFactor;
  int64_t width = codedWidth, height = codedHeight;
  if (sps.frame_cropping_flag) {
    // Crop units by chroma format: one luma sample where chroma is not
    // subsampled that way (4:4:4, monochrome; vertically also 4:2:2).
    const int32_t chroma = sps.chroma_format_idc;
    const int64_t unitX = chroma == 1 || chroma == 2 ? 2 : 1;
    const int64_t unitY = (chroma == 1 ? 2 : 1) * frameFactor;
    width -= unitX * (int64_t{sps.frame_crop_left_offset} + sps.frame_crop_right_offset);
    height -= unitY * (int64_t{sps.frame_crop_top_offset} + sps.frame_crop_bottom_offset);
  }
  const bool sizeValid = width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX;
  // A crop that leaves nothing is not believed: the coded size is shown.
  if (!sizeValid) width = codedWidth, height = codedHeight;
  info.width = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
  info.height = static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));

  info.profileLevel = fmt::format("{}:{}.{}", ProfileName(sps.profile_idc), sps.level_idc / 10, sps.level_idc % 10);

  const AvcVuiRecord& vui = sps.vui;
  const bool vuiPresent = sps.vui_parameters_present_flag;
  if (!sizeValid)
    info.aspectRatio = "error";
  else if (vuiPresent && vui.aspect_ratio_info_present_flag)
    info.aspectRatio = SignalledRatio(vui, width, height);
  else
    info.aspectRatio = AspectFromSize(width, height);
  if (sizeValid && vuiPresent) info.aspectRatio += RatioName(vui);

  info.declaredBitrate =
      vuiPresent && vui.nal_hrd_parameters_present_flag ? DeclaredBitrate(vui.nal_hrd) : 0;

  info.declaredFrameRate = 0.0;
  if (vuiPresent && vui.timing_info_present_flag && vui.num_units_in_tick != 0 && vui.time_scale != 0) {
    // The frame period in ten-millionths of a second, two ticks to a frame: 1001 and 60000 give
    // 333666, about 29.97 frames per second. A period that truncates to 0 gives rate 0.
    const int64_t d = int64_t{vui.num_units_in_tick} * 20000000 / vui.time_scale;
    info.declaredFrameRate = d != 0 ? 10000000.0 / static_cast<double>(d) : 0.0;
  }
  return S_OK;
}
