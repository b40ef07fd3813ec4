#pragma once
// Deblocking of output pictures through libpostproc, with the picture's
// quantisers scaled by the deblocking strength. The quantisers are scaled
// in a copy: the frame store's own table stays as decoded.

#include <cstdint>
#include <vector>

namespace mpeg4dec {

// The libpostproc filters and their thresholds: accurate horizontal and
// vertical deblocking on luma and chroma, DC difference 128, flatness 7.
inline constexpr const char* kPostProcessingMode = "ha:128:7,va:128:7";

// Quantiser scale of a strength in percent: 50 keeps the quantisers, 100
// doubles them, 200 (the strongest) multiplies them by four.
int32_t PostProcessingScale(int32_t strengthPercent);
// q scaled and kept to 1..31.
uint8_t ScaledQuantiser(uint8_t q, int32_t scale);

class PostProcessor {
 public:
  PostProcessor() = default;
  PostProcessor(const PostProcessor&) = delete;
  PostProcessor& operator=(const PostProcessor&) = delete;
  ~PostProcessor() { Destroy(); }

  // For pictures of width x height (4:2:0); false when libpostproc fails.
  bool Create(int32_t width, int32_t height);
  void Destroy();
  bool Ready() const { return context_ && mode_; }
  void SetStrength(int32_t percent) { scale_ = PostProcessingScale(percent); }
  int32_t Scale() const { return scale_; }

  // Filters the three planes of a picture into `dst`. `quantisers` holds
  // (height + 15) / 16 rows of `quantiserStride` entries (null: 1 for
  // every macroblock); `pictureType` is 1 I, 2 P, 3 B, 4 S.
  void Run(const uint8_t* const src[3], const int srcStride[3], uint8_t* const dst[3], const int dstStride[3],
           int32_t width, int32_t height, const uint8_t* quantisers, int32_t quantiserStride, int32_t pictureType);

  // The quantisers of the last run, as libpostproc saw them.
  const std::vector<int8_t>& ScaledQuantisers() const { return scaled_; }

 private:
  void* context_ = nullptr;  // libpostproc's context and mode

  void* mode_ = nullptr;
  int32_t scale_ = 256;
  std::vector<int8_t> scaled_;
};

}  // namespace mpeg4dec
