#pragma once
// quant_matrix_extension (ISO/IEC 13818-2 6.2.3.2): new matrices for the
// pictures from here on, the two chroma ones of 4:2:2 and 4:4:4 included.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

constexpr uint8_t kQuantMatrixExtensionId = 3;

class VESQuantMatrixExt : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;

  // The loaded matrices as coded (zig-zag scan order); all 0 when not loaded.
  int32_t load_intra_quantiser_matrix = 0;
  uint8_t intra_quantiser_matrix[64] = {};
  int32_t load_non_intra_quantiser_matrix = 0;
  uint8_t non_intra_quantiser_matrix[64] = {};
  int32_t load_chroma_intra_quantiser_matrix = 0;
  uint8_t chroma_intra_quantiser_matrix[64] = {};
  int32_t load_chroma_non_intra_quantiser_matrix = 0;
  uint8_t chroma_non_intra_quantiser_matrix[64] = {};
};

}  // namespace SPL_VES
