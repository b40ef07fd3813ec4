/*
 * Wraps a libpostproc context and mode, and hands each picture over with a scaled copy of its
 * quantisers. Create comes first, then SetStrength, then Run, which does nothing until both
 * handles exist.
 */
#include "mpeg4dec/engine/output/post_processor.h"

#include <algorithm>

extern "C" {
#include <libpostproc/postprocess.h>
}

namespace mpeg4dec {

int32_t PostProcessingScale(int32_t strengthPercent) {
  return std::clamp(strengthPercent, 0, 200) * 512 / 100;
}

// The scale is in 1/256 steps: at 512, q 10 becomes 20, and q 20 becomes 40 and is held at 31. A
// result of 0 is raised to 1.
uint8_t ScaledQuantiser(uint8_t q, int32_t scale) {
  return static_cast<uint8_t>(std::clamp((int32_t{q} * scale) >> 8, 1, 31));
}

bool PostProcessor::Create(int32_t width, int32_t height) {
  Destroy();
  if (width <= 0 || height <= 0) return false;
  context_ = pp_get_context(width, height, 0);
  mode_ = pp_get_mode_by_name_and_quality(kPostProcessingMode, PP_QUALITY_MAX);
  // One handle without the other is of no use, so a half-made pair is released.
  if (!Ready()) Destroy();
  scale_ = 256;
  return Ready();
}

void PostProcessor::Destroy() {
  if (mode_) pp_free_mode(static_cast<pp_mode*>(mode_));
  if (context_) pp_free_context(context_);
  // Cleared so that a second Destroy, as from the destructor, frees nothing twice.
  mode_ = nullptr;
  context_ = nullptr;
}

void PostProcessor::Run(const uint8_t* const src[3], const int srcStride[3], uint8_t* const dst[3],
                        const int dstStride[3], int32_t width, int32_t height, const uint8_t* quantisers,
                        int32_t quantiserStride, int32_t pictureType) {
  if (!Ready() || width <= 0 || height <= 0) return;
  const int32_t columns = (width + 15) / 16, rows = (height + 15) / 16;
  // Rows are widened when the caller's table is narrower than the picture: with 10 entries a row
  // and 12 columns, columns 10 and 11 take quantiser 1 before scaling.
  const int32_t stride = quantisers ? std::max(quantiserStride, columns) : columns;
  scaled_.resize(static_cast<size_t>(stride) * static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < stride; ++c) {
      const uint8_t q = quantisers && c < quantiserStride ? quantisers[static_cast<size_t>(r) * static_cast<size_t>(quantiserStride) + static_cast<size_t>(c)] : 1;
      scaled_[static_cast<size_t>(r * stride + c)] = static_cast<int8_t>(ScaledQuantiser(q, scale_));
    }
  pp_postprocess(const_cast<const uint8_t**>(src), srcStride, const_cast<uint8_t**>(dst), dstStride, width, height,
                 scaled_.data(), stride, static_cast<pp_mode*>(mode_), context_, pictureType);
}

}  // namespace mpeg4dec
