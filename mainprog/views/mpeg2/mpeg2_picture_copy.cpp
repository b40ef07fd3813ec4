/*
 * Checks the record's size and table before writing to the copy, so a refusal leaves the target as
 * it was.
 */
#include "mainprog/views/mpeg2/mpeg2_picture_copy.h"

#include <algorithm>

using namespace mpeg2_records;

Mpeg2CopyRefusal CopyMpeg2Picture(const Mpeg2PictureInfo& from, Mpeg2PictureCopy& to) {
  const int64_t w = from.width_mbs, rows = from.height_mbs;
  if (w < 1 || rows < 1 || w * rows > kMpeg2MaxPictureMbs) return Mpeg2CopyRefusal::kSize;
  if (!from.mbs) return Mpeg2CopyRefusal::kNoTable;
  const bool frame = from.picture_structure == kMpeg2FramePicture;
  int64_t h = rows;
  if (!frame) {
    // Both fields' rows, from the frame's height; the table may hold fewer.
    const int64_t v = from.sequence_header.vertical_size_value;
    // Rounds up to whole macroblocks: 1080 lines give 1095 / 16 = 68 rows, and 0 lines give 0,
    // refused below.
    h = std::min(rows, (v + 15) / 16);
  }
  if (h < 1) return Mpeg2CopyRefusal::kSize;
  to.info = from;
  to.info.mbs = nullptr;
  // Copies every table row, including those beyond H.
  to.mbs.assign(from.mbs, from.mbs + static_cast<size_t>(w * rows));
  to.width = static_cast<int32_t>(w);
  to.rows = static_cast<int32_t>(rows);
  to.height = static_cast<int32_t>(h);
  to.framePicture = frame;
  return Mpeg2CopyRefusal::kNone;
}
