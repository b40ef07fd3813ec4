#include "mainprog/views/mpeg4/mpeg4_stream_description.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <numeric>

#include "mainprog/views/mpeg4/h263_custom_format.h"
#include "mainprog/views/names/name_of.h"
#include "mainprog/views/names/syntax_value_names.h"

using mpeg4dec::ShortHeaderSummary;
using mpeg4dec::VolSummary;

namespace {

// Pixel aspect ratios of codes 1 to 5 (the same in both standards).
constexpr int64_t kParNum[6] = {0, 1, 12, 10, 16, 40};
constexpr int64_t kParDen[6] = {1, 1, 11, 11, 11, 33};

std::string Reduced(int64_t a, int64_t b) {
  const int64_t g = std::gcd(a, b);
  if (g != 0) {
    a /= g;
    b /= g;
  }
  return fmt::format("{}x{}", a, b);
}

// The ratio of a picture of W × H with pixel aspect code `code` (15: the
// extended ratio parW:parH, 0 counting as 1:1); "4x3" for any other code.
std::string Ratio(int64_t w, int64_t h, int64_t code, int64_t parW, int64_t parH) {
  if (code >= 1 && code <= 5) return Reduced(w * kParNum[code] / kParDen[code], h);
  if (code == 15) {
    if (parW == 0 || parH == 0) parW = parH = 1;
    return Reduced(w, h * parH / parW);
  }
  return "4x3";
}

// The nearest small ratio of a picture of standard size: the first i in
// 1..21 that makes (W / H) · i nearly whole.
std::string ApproximateRatio(int width, int height) {
  const double x = static_cast<double>(width) / static_cast<double>(height);
  int i = 1;
  for (; i < 21; ++i) {
    const double scaled = x * i;
    if (std::fabs(scaled - std::trunc(scaled)) < 0.1) break;
  }
  return fmt::format("{}x{}", static_cast<int64_t>(x * i), i);
}

void SetH263Size(const ShortHeaderSummary& h, StreamDescription& d) {
  if (H263CustomFormat(h)) {
    // In 64 bits: the engine's fields are 9 bits, a hostile record's are not.
    d.width = static_cast<int32_t>(4 * static_cast<int64_t>(h.picture_width_indication) + 4);
    d.height = static_cast<int32_t>(4 * static_cast<int64_t>(h.picture_height_indication));
    return;
  }
  static constexpr int kSizes[6][2] = {{1, 1}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  const int f = h.source_format >= 1 && h.source_format <= 5 ? h.source_format : 0;
  d.width = kSizes[f][0];
  d.height = kSizes[f][1];
}

}  // namespace

std::string Mpeg4DisplayAspect(const VolSummary& vol) {
  if (vol.width == 0 || vol.height == 0) return "error";
  return Ratio(vol.width, vol.height, vol.aspect_ratio_info, vol.par_width, vol.par_height);
}

std::string H263DisplayAspect(const ShortHeaderSummary& h, int width, int height) {
  if (width <= 0 || height <= 0) return "error";
  if (H263CustomFormat(h)) return Ratio(width, height, h.pixel_aspect_ratio, h.epar_width, h.epar_height);
  return ApproximateRatio(width, height);
}

void DescribeMpeg4Stream(const Mpeg4PictureCopy& picture, StreamDescription& d) {
  uint32_t bits = 0;
  for (const auto& mb : picture.mbs) bits += static_cast<uint32_t>(mb.bits);
  d.internalMbSizeSum = static_cast<int32_t>(bits >> 3);
  const auto& info = picture.info;
  if (info.short_header.filled) {
    const ShortHeaderSummary& h = info.short_header;
    d.videoStreamType = "H.263";
    d.interlace = "no";
    SetH263Size(h, d);
    d.aspectRatio = H263DisplayAspect(h, d.width, d.height);
    d.profileLevel = fmt::format("{}:{}", NameOf(0, 8, h.profile, syntax_names::H263ProfileNames), h.level);
    return;
  }
  d.videoStreamType = "MPEG4";
  if (!info.vol.filled) return;
  const ProfileLevelName names = NameOf(0, 255, info.profile_and_level_indication, syntax_names::Mpeg4ProfileLevelNames);
  d.profileLevel = fmt::format("{}/{}", names.profile, names.level);
  d.interlace = info.vol.interlaced ? "yes" : "no";
  d.width = info.vol.width;
  d.height = info.vol.height;
  d.aspectRatio = Mpeg4DisplayAspect(info.vol);
  d.declaredFrameRate = 0.0;
}
