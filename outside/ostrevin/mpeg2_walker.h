#pragma once
// The MPEG-1/MPEG-2 macroblock walker: reads the slices of one coded picture
// (parse only, no pixels) and fills one Mpeg2MbInfo per macroblock with its
// slice, modes, motion type, coded block pattern, quantiser_scale_code,
// reconstructed vectors and bit counts. Coefficients are counted, never
// dequantised.

#include <cstddef>
#include <cstdint>

#include "decoderrecords/mpeg2_records.h"

namespace SPL_VES {
class VESSeqHdr;
class VESSeqExt;
class VESPictureHdr;
class VESPictureCodingExt;
}  // namespace SPL_VES

namespace ostrevin {

// What the walk needs of the picture's headers.
struct Mpeg2WalkParams {
  bool mpeg2 = false;
  int chroma_format = 1;  // 1 4:2:0, 2 4:2:2, 3 4:4:4
  int width_mbs = 0;
  int height_mbs = 0;  // rows of this picture: a field has half the frame's
  int vertical_size = 0;
  int picture_structure = mpeg2_records::kMpeg2FramePicture;
  int picture_coding_type = 0;  // 1 I, 2 P, 3 B, 4 D
  int f_code[2][2] = {{15, 15}, {15, 15}};  // [forward/backward][x/y]
  bool full_pel[2] = {};                    // MPEG-1 full-pel vectors
  bool frame_pred_frame_dct = true;
  bool concealment_motion_vectors = false;
  bool intra_vlc_format = false;
};

// The parameters of a picture; seqExt and codingExt are null for MPEG-1.
Mpeg2WalkParams Mpeg2WalkParamsOf(const SPL_VES::VESSeqHdr& seq, const SPL_VES::VESSeqExt* seqExt,
                                  const SPL_VES::VESPictureHdr& picture,
                                  const SPL_VES::VESPictureCodingExt* codingExt);

struct Mpeg2WalkResult {
  int slices = 0;       // slice start codes met
  int errors = 0;       // slices ended early by a syntax error
  int macroblocks = 0;  // macroblocks read or skipped inside slices
};

// Walks the slices in data (the picture's bytes from its first slice start
// code on; other start codes are passed over) and writes all
// width_mbs × height_mbs entries of mbs: macroblocks no slice reaches, and
// those after a syntax error in their slice, keep modes and sizes 0. Slices
// are numbered from firstSliceNumber in the order they come, so the second
// field of a pair continues the first's numbering.
Mpeg2WalkResult WalkMpeg2Picture(const Mpeg2WalkParams& params, const uint8_t* data, size_t size,
                                 mpeg2_records::Mpeg2MbInfo* mbs, int firstSliceNumber = 0);

}  // namespace ostrevin
