/*
 * Reads the four matrices in coded order, each behind a one-bit load flag, using the ReadMatrix
 * that the sequence header parser also uses.
 */
#include "spl/ves/ves_quant_matrix_ext.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_seq_hdr.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESQuantMatrixExt::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!IsExtension(data, size, kQuantMatrixExtensionId)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  // IsExtension has matched these four identifier bits, and its minimum of 5 bytes keeps size - 4
  // above zero.
  r.SkipBits(4);
  load_intra_quantiser_matrix = static_cast<int32_t>(r.ReadBits(1));
  ReadMatrix(r, load_intra_quantiser_matrix, intra_quantiser_matrix);
  load_non_intra_quantiser_matrix = static_cast<int32_t>(r.ReadBits(1));
  ReadMatrix(r, load_non_intra_quantiser_matrix, non_intra_quantiser_matrix);
  load_chroma_intra_quantiser_matrix = static_cast<int32_t>(r.ReadBits(1));
  ReadMatrix(r, load_chroma_intra_quantiser_matrix, chroma_intra_quantiser_matrix);
  load_chroma_non_intra_quantiser_matrix = static_cast<int32_t>(r.ReadBits(1));
  ReadMatrix(r, load_chroma_non_intra_quantiser_matrix, chroma_non_intra_quantiser_matrix);
  // One test after the last read covers all the fields; on failure they keep what was read.
  truncated_ = r.Overrun();
  valid_ = !truncated_;
  return valid_;
}

}  // namespace SPL_VES
