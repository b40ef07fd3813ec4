// Pictures too small or too odd for the deinterlacing and chroma-
// interpolating walks, through slots 0, 1, 5 and 6 of every output type and
// level: each plane is a heap block of exactly its size, so the sanitizer
// build catches any access outside it, and the output is written twice over
// two different fills to tell the rows a walk covers from those it leaves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/tests/engine_job.h"

namespace {

using T = ConverterOutputType;

struct ExactBlock {
  std::unique_ptr<uint8_t[]> data;
  size_t size;
  ExactBlock(size_t n, uint8_t fill) : data(new uint8_t[n]), size(n) { std::fill_n(data.get(), n, fill); }
};

struct SlotCase {
  const char* name;
  uint32_t flags;
  int keptField;
};

const SlotCase kSlots[] = {
    {"chroma_upsample", ConvertFlagChromaUpsample, 0},
    {"chroma_upsample_interlaced", ConvertFlagChromaUpsample | ConvertFlagInterlaced, 0},
    {"vertical_filter", ConvertFlagVerticalFilter, 0},
    {"field_interpolation_top", ConvertFlagFieldInterpolation, 0},
    {"field_interpolation_bottom", ConvertFlagFieldInterpolation, 1},
};

// The rows of each plane a walk writes: whole groups of four rows for the
// 4:2:0 walks that go by groups, whole pairs for the others; a picture too
// short for its walk is converted as the progressive slot converts it.
struct Coverage {
  int luma, chroma;
};

Coverage Covered(const SlotCase& s, T type, int h) {
  const bool planar = type == T::Yv12 || type == T::I420;
  const bool fieldInterpolation = s.flags & ConvertFlagFieldInterpolation;
  if (planar) {
    if (fieldInterpolation && h >= 8) return {2 * (h / 2), 2 * (h / 4)};
    return {h, h / 2};
  }
  const int pairs = 2 * (h / 2), groups = 4 * (h / 4);
  if (fieldInterpolation) return {h >= 8 ? groups : pairs, 0};
  if (s.flags & ConvertFlagVerticalFilter) return {h >= 4 ? groups : pairs, 0};
  if (s.flags & ConvertFlagInterlaced) return {h >= 4 ? groups : pairs, 0};
  return {pairs, 0};
}

class TooSmallForTheWalk : public testing::TestWithParam<SlotCase> {};

TEST_P(TooSmallForTheWalk, StayInsideThePlanesAndWriteOnlyTheRowsOfTheWalk) {
  const SlotCase& s = GetParam();
  const uint8_t fills[2] = {0x11, 0xEE};
  for (int t = 0; t < kConverterOutputTypes; ++t) {
    const T type = static_cast<T>(t);
    const bool planar = type == T::Yv12 || type == T::I420;
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      ColorConverter converter;
      ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, type, static_cast<ConverterCpuLevel>(level)));
      for (int h : {0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 15}) {
        for (int w = 1; w <= 31; ++w) {
          const int cw = w / 2, ch = h / 2, bpp = planar ? 1 : BytesPerPixel(type);
          const ExactBlock y(static_cast<size_t>(w) * h, 90), u(static_cast<size_t>(cw) * ch, 100),
              v(static_cast<size_t>(cw) * ch, 150);
          const Coverage c = Covered(s, type, h);
          const int lumaRowBytes = w * bpp;
          // Per fill: the luma (or packed) plane, then the two chroma planes.
          std::vector<std::vector<uint8_t>> out[2];
          for (int run = 0; run < 2; ++run) {
            const ExactBlock dst(static_cast<size_t>(lumaRowBytes) * h, fills[run]);
            const ExactBlock dstU(static_cast<size_t>(cw) * ch, fills[run]), dstV(dstU.size, fills[run]);
            ColorConvertJob job;
            job.srcY = y.data.get(), job.srcU = u.data.get(), job.srcV = v.data.get();
            job.dst = dst.data.get(), job.dstU = dstU.data.get(), job.dstV = dstV.data.get();
            job.width = w, job.height = h;
            job.srcYStride = w, job.srcUStride = job.srcVStride = cw;
            job.dstStride = lumaRowBytes, job.dstUStride = job.dstVStride = cw;
            job.flags = s.flags, job.keptField = s.keptField;
            converter.Convert(job);
            for (const ExactBlock* b : {&dst, &dstU, &dstV}) out[run].emplace_back(b->data.get(), b->data.get() + b->size);
          }
          // A packed or RGB row needs a chroma sample: one pixel wide, nothing is written.
          const bool converts = h > 0 && (planar || w >= 2);
          for (int plane = 0; plane < (planar ? 3 : 1); ++plane) {
            const int rowBytes = plane == 0 ? lumaRowBytes : cw;
            const int rows = plane == 0 ? h : ch, covered = converts ? (plane == 0 ? c.luma : c.chroma) : 0;
            for (int r = 0; r < rows; ++r)
              for (int x = 0; x < rowBytes; ++x) {
                const size_t i = static_cast<size_t>(r) * rowBytes + x;
                const bool kept = out[0][plane][i] == fills[0] && out[1][plane][i] == fills[1];
                // The odd last pixel of a packed 4:2:2 row is written like any other.
                ASSERT_EQ(kept, r >= covered)
                    << s.name << " type " << t << " level " << level << " " << w << "x" << h << " plane " << plane
                    << " row " << r << " byte " << x;
              }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, TooSmallForTheWalk, testing::ValuesIn(kSlots),
                         [](const testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

}  // namespace
