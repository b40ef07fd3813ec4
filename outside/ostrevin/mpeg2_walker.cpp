/*
 * Walks the slices of one coded MPEG-1 or MPEG-2 picture. The headers are first reduced to a
 * parameter set that gives the picture's size in macroblocks and its coding modes. The walk then
 * steps from start code to start code, hands the bytes of each slice to one slice walker shared by
 * the whole picture, and adds up slices, errors and macroblocks. The slice walker is finished
 * once, after the last start code.
 */
#include "outside/ostrevin/mpeg2_walker.h"

#include <cstring>

#include "outside/ostrevin/mpeg2_walker_slice.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace ostrevin {
namespace {

constexpr uint8_t kLastSliceStartCode = 0xAF;

// Offset of the next 00 00 01 prefix at or after from, or size.
size_t NextStartCode(const uint8_t* data, size_t size, size_t from) {
  // i is where the 01 byte may stand, so starting at from + 2 keeps both zeros at or after from
  // and the two look-backs inside the data.
  for (size_t i = from + 2; i < size;) {
    const void* one = std::memchr(data + i, 1, size - i);
    if (!one) return size;
    i = static_cast<size_t>(static_cast<const uint8_t*>(one) - data);
    if (data[i - 1] == 0 && data[i - 2] == 0) return i - 2;
    ++i;
  }
  return size;
}

}  // namespace

Mpeg2WalkParams Mpeg2WalkParamsOf(const SPL_VES::VESSeqHdr& seq, const SPL_VES::VESSeqExt* seqExt,
                                  const SPL_VES::VESPictureHdr& picture,
                                  const SPL_VES::VESPictureCodingExt* codingExt) {
  Mpeg2WalkParams p;
  p.mpeg2 = seqExt && codingExt;
  // The extension supplies the bits above the low 12: an extension of 1 with a value of 0 gives
  // 4096.
  const int width = seq.horizontal_size_value | (p.mpeg2 ? seqExt->horizontal_size_extension << 12 : 0);
  const int height = seq.vertical_size_value | (p.mpeg2 ? seqExt->vertical_size_extension << 12 : 0);
  p.width_mbs = (width + 15) / 16;
  p.vertical_size = height;
  p.picture_coding_type = picture.picture_coding_type;
  if (!p.mpeg2) {
    p.height_mbs = (height + 15) / 16;
    p.f_code[0][0] = p.f_code[0][1] = picture.forward_f_code;
    p.f_code[1][0] = p.f_code[1][1] = picture.backward_f_code;
    p.full_pel[0] = picture.full_pel_forward_vector != 0;
    p.full_pel[1] = picture.full_pel_backward_vector != 0;
    return p;
  }
  // Frames of an interlaced sequence have an even number of rows, so that
  // each field has whole macroblocks.
  p.height_mbs = seqExt->progressive_sequence ? (height + 15) / 16 : 2 * ((height + 31) / 32);
  p.chroma_format = seqExt->chroma_format;
  p.picture_structure = codingExt->picture_structure;
  if (p.picture_structure != mpeg2_records::kMpeg2FramePicture) p.height_mbs /= 2;
  for (int s = 0; s < 2; ++s)
    for (int t = 0; t < 2; ++t) p.f_code[s][t] = codingExt->f_code[s][t];
  p.frame_pred_frame_dct = codingExt->frame_pred_frame_dct != 0;
  p.concealment_motion_vectors = codingExt->concealment_motion_vectors != 0;
  p.intra_vlc_format = codingExt->intra_vlc_format != 0;
  return p;
}

Mpeg2WalkResult WalkMpeg2Picture(const Mpeg2WalkParams& params, const uint8_t* data, size_t size,
                                 mpeg2_records::Mpeg2MbInfo* mbs, int firstSliceNumber) {
  Mpeg2WalkResult result;
  if (params.width_mbs <= 0 || params.height_mbs <= 0) return result;
  const bool walkable = params.chroma_format >= 1 && params.chroma_format <= 3 &&
                        params.picture_coding_type >= 1 && params.picture_coding_type <= 4 &&
                        params.picture_structure >= 1 && params.picture_structure <= 3;
  Mpeg2SliceWalker walker(params, mbs);
  for (size_t at = NextStartCode(data, size, 0); at + 4 <= size;) {
    const uint8_t code = data[at + 3];
    // Searching from at + 3 gets past the current prefix. A slice code is not 0, so the next
    // prefix starts at at + 4 or later and the length passed to Walk cannot wrap.
    const size_t end = NextStartCode(data, size, at + 3);
    if (code >= 1 && code <= kLastSliceStartCode) {
      // The number advances even when the slice fails, so later slices keep their place in the
      // order.
      const int number = firstSliceNumber + result.slices++;
      if (!walkable || !walker.Walk(code, data + at + 4, end - at - 4, number, result.macroblocks)) ++result.errors;
    }
    at = end;
  }
  walker.Finish();
  return result;
}

}  // namespace ostrevin
