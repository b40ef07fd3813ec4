#pragma once
// sequence_header (ISO/IEC 11172-2 2.4.2.3, ISO/IEC 13818-2 6.2.2.1).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL {
class BitstreamReader;
}

namespace SPL_VES {

class VESSeqHdr : public SPL::BaseHeaderSimple {
 public:
  // Valid when the marker bit is 1 and aspect_ratio_information is 1..14.
  // MPEG-2 is told by the sequence extension that follows the header; when
  // the data ends before the next start code, is_mpeg2 stays 0 and
  // IsMpeg2Unknown() is true (the parser consumer then decides).
  bool Parse(const uint8_t* data, uint32_t size) override;
  // Sets is_mpeg2 and the aspect ratio reading that goes with it.
  void SetMpeg2(bool mpeg2);
  bool IsMpeg2Unknown() const { return mpeg2Unknown_; }

  uint16_t horizontal_size_value = 0;
  uint16_t vertical_size_value = 0;
  uint8_t aspect_ratio_information = 0;
  uint8_t frame_rate_code = 0;
  uint32_t bit_rate_value = 0;  // units of 400 bit/s
  uint16_t vbv_buffer_size = 0;  // vbv_buffer_size_value
  int32_t constrained_parameters_flag = 0;
  int32_t marker_bit = 0;
  int32_t load_intra_quantiser_matrix = 0;
  int32_t load_non_intra_quantiser_matrix = 0;
  // The loaded matrices as coded (zig-zag scan order); all 0 when not loaded.
  uint8_t intra_quantiser_matrix[64] = {};
  uint8_t non_intra_quantiser_matrix[64] = {};
  // Derived.
  uint16_t width = 0;
  uint16_t height = 0;
  // Frames per second as the standard's table writes them (29.97, not
  // 30000/1001), for display; frame_period and every computation take the
  // exact ratio (FrameRateOf). 0 for the reserved codes.
  double frame_rate = 0;
  // MPEG-1: the pel aspect ratio (height/width of a pel) of the code.
  // MPEG-2: the display aspect ratio the code stands for (1.0 for square
  // samples, 0 for the reserved codes).
  double pel_aspect_ratio = 0;
  uint64_t frame_period = 0;  // 100 ns units; 0 for the reserved codes
  uint32_t bit_rate = 0;      // bit/s
  int32_t is_mpeg2 = 0;       // a sequence extension follows (ISO/IEC 13818-2)

 private:
  bool mpeg2Unknown_ = false;
};

// Reads a quantiser matrix of 64 8-bit entries when `load` is set, else
// clears it.
void ReadMatrix(SPL::BitstreamReader& r, int32_t load, uint8_t (&matrix)[64]);

// frame_rate_value of frame_rate_code 1..8 as an exact ratio (Table 6-4);
// {0, 1} for the reserved codes.
struct FrameRate {
  uint32_t numerator;
  uint32_t denominator;
};
FrameRate FrameRateOf(uint8_t frameRateCode);
// frame_rate_value of frame_rate_code 1..8 as Table 6-4 writes it (23.976,
// 29.97, 59.94 …); 0 for the reserved codes.
double FrameRateValueOf(uint8_t frameRateCode);
// MPEG-1 pel aspect ratio of codes 1..14 (ISO/IEC 11172-2 Table 2-D.4), else 0.
double PelAspectRatioOf(uint8_t code);
// MPEG-2 display aspect ratio of codes 1..4 (Table 6-3; 1.0 for square
// samples), else 0.
double DisplayAspectRatioOf(uint8_t code);

}  // namespace SPL_VES
