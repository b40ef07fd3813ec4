/*
 * Enlarges a plane by blending neighbouring samples, first between two source rows and then
 * between two columns. Each output coordinate is turned into a source index and a weight in
 * sixteenths. The intermediate row stays unrounded, so rounding to 8 bits happens once, at the
 * end.
 */
#include "mpeg4dec/engine/sprite/resample_plane.h"

#include <algorithm>
#include <vector>

namespace mpeg4dec {

namespace {

struct Tap {
  int64_t index;  // source sample, kept inside the source
  int32_t phase;  // weight of the next sample, 0..16
};

Tap TapOf(int64_t n, ResampleRatio ratio, int64_t count) {
  const int64_t position = n * ratio.step;
  // Rounded to the nearest sixteenth, with step 1 and div 2, n = 3 gives position 3, index 1 and
  // phase (1 + 16) / 2 = 8. A remainder close to a large div can round up to 16, which puts the
  // whole weight on the next sample.
  const int64_t phase = (ratio.div / 2 + (position % ratio.div) * 16) / ratio.div;
  return Tap{std::min(position / ratio.div, count - 1), static_cast<int32_t>(phase)};
}

}  // namespace

Plane8 ResamplePlane(const Plane8& source, ResampleRatio horizontal, ResampleRatio vertical, int32_t border) {
  Plane8 out;
  if (!source.HasSamples() || horizontal.div <= 0 || vertical.div <= 0 || horizontal.step < 0 || vertical.step < 0)
    return out;
  const PictureRect& in = source.rect;
  // Computed in 64 bits so that doubling cannot wrap before the range check below. Source columns
  // 0..7 with border 1 give output columns 1..14.
  const int64_t left = 2 * int64_t{in.left} + border, right = 2 * int64_t{in.right} - border;
  const int64_t top = 2 * int64_t{in.top} + border, bottom = 2 * int64_t{in.bottom} - border;
  if (left >= right || top >= bottom || left < INT32_MIN || right > INT32_MAX || top < INT32_MIN ||
      bottom > INT32_MAX)
    return out;
  if (!out.Allocate(PictureRect::Make(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                      static_cast<int32_t>(right), static_cast<int32_t>(bottom))))
    return out;
  const int64_t srcWidth = in.Width(), srcHeight = in.Height();
  const int64_t outWidth = out.rect.Width(), outHeight = out.rect.Height();
  // The column taps are the same for each output row, so they are worked out once.
  std::vector<Tap> columns(static_cast<size_t>(outWidth));
  for (int64_t i = 0; i < outWidth; ++i) columns[static_cast<size_t>(i)] = TapOf(i, horizontal, srcWidth);
  std::vector<int32_t> row(static_cast<size_t>(srcWidth));
  for (int64_t j = 0; j < outHeight; ++j) {
    // Vertical pass: one intermediate row in 1/16 units.
    const Tap t = TapOf(j, vertical, srcHeight);
    const uint8_t* upper = source.At(in.left, static_cast<int32_t>(in.top + t.index));
    // The last source row has no successor and is blended with itself.
    const uint8_t* lower = t.index + 1 < srcHeight ? upper + in.stride : upper;
    for (int64_t c = 0; c < srcWidth; ++c)
      row[static_cast<size_t>(c)] = upper[c] * (16 - t.phase) + lower[c] * t.phase;
    // Horizontal pass.
    uint8_t* dst = out.At(out.rect.left, static_cast<int32_t>(out.rect.top + j));
    for (int64_t i = 0; i < outWidth; ++i) {
      const Tap h = columns[static_cast<size_t>(i)];
      const int32_t a = row[static_cast<size_t>(h.index)];
      const int32_t b = h.index + 1 < srcWidth ? row[static_cast<size_t>(h.index + 1)] : a;
      // Both passes together scale by 16 * 16 = 256, so 128 is the rounding half. Halfway between
      // 10 and 20, with vertical phase 0: (8 * 320 + 8 * 160 + 128) >> 8 = 15.
      dst[i] = static_cast<uint8_t>(std::clamp((h.phase * b + (16 - h.phase) * a + 128) >> 8, 0, 255));
    }
  }
  return out;
}

}  // namespace mpeg4dec
