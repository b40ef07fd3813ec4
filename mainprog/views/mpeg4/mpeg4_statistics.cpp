#include "mainprog/views/mpeg4/mpeg4_statistics.h"

#include <cstdint>

#include "mainprog/views/mpeg4/mpeg4_mb_types.h"
#include "mainprog/views/mv_extremes.h"

using mpeg4dec::MacroblockInfo;

void FillMpeg4Statistics(const Mpeg4PictureCopy& picture, FrameStatistics& s) {
  s.mbCount = static_cast<int32_t>(picture.mbs.size());
  // 32-bit sums that wrap as the counters of the frame list do, without
  // signed overflow on hostile sizes.
  uint32_t size = 0, coefficients = 0, vectors = 0;
  for (size_t i = 0; i < picture.mbs.size(); ++i) {
    const MacroblockInfo& mb = picture.mbs[i];
    const int address = static_cast<int>(i);
    const Mpeg4MbType& type = Mpeg4MbTypeOf(mb.type);
    for (int v = 0; v < type.forward; ++v) UpdateMvExtremes(s, mb.forward[v].x, mb.forward[v].y, address);
    for (int v = 0; v < type.backward; ++v) UpdateMvExtremes(s, mb.backward[v].x, mb.backward[v].y, address);
    if (mb.bits > s.maxMbBits) s.maxMbBits = mb.bits, s.maxMbBitsAddress = address;
    if (mb.quantiser > s.maxQp) s.maxQp = mb.quantiser, s.maxQpAddress = address;
    // Ties go to the later macroblock.
    if (mb.quantiser <= s.minQp) s.minQp = mb.quantiser, s.minQpAddress = address;
    size += static_cast<uint32_t>(mb.bits);
    coefficients += static_cast<uint32_t>(mb.texture_bits);
    vectors += static_cast<uint32_t>(mb.vector_bits);
  }
  s.pictureBits = static_cast<int32_t>(size);
  s.coefficientBits = static_cast<int32_t>(coefficients);
  s.mvBits = static_cast<int32_t>(vectors);
  s.intraPredBits = 0;
  // A share of a picture of 0 bits would be infinite: it is left as it was.
  auto share = [&](int32_t bits, float& percent) {
    if (bits != 0 && s.pictureBits != 0) percent = static_cast<float>(bits) / (static_cast<float>(s.pictureBits) * 0.01f);
  };
  share(s.coefficientBits, s.coefficientPercent);
  share(s.mvBits, s.mvPercent);
}
