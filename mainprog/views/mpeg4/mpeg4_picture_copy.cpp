/*
 * Takes a decoded picture out of the decoder's memory: the size is checked first, then the record
 * and its macroblocks are copied, and quarter-sample vectors are halved last, in the copy only.
 */
#include "mainprog/views/mpeg4/mpeg4_picture_copy.h"

using mpeg4dec::DecodedFrameInfo;
using mpeg4dec::MacroblockInfo;
using mpeg4dec::MacroblockVector;

bool Mpeg4QuarterSampleVectors(const DecodedFrameInfo& info) {
  return info.vol.filled && info.vol.quarter_sample && !info.short_header.filled;
}

bool CopyMpeg4Picture(const DecodedFrameInfo& from, Mpeg4PictureCopy& to) {
  const int64_t w = from.mb_width, h = from.mb_height;
  // Each side first, so the product cannot overflow.
  if (w == 0 || h == 0 || w > kMpeg4MaxPictureMbs || h > kMpeg4MaxPictureMbs) return false;
  if (w * h > kMpeg4MaxPictureMbs || !from.macroblocks) return false;
  const size_t count = static_cast<size_t>(w * h);
  to.info = from;
  to.mbs.assign(from.macroblocks, from.macroblocks + count);
  // Set after assign, which may move the storage.
  to.info.macroblocks = to.mbs.data();
  to.quarterSample = Mpeg4QuarterSampleVectors(from);
  if (to.quarterSample) {
    auto halve = [](MacroblockVector& v) {
      // Integer division truncates toward zero, so 5 and -5 become 2 and -2.
      v.x /= 2;
      v.y /= 2;
    };
    for (MacroblockInfo& mb : to.mbs) {
      for (MacroblockVector& v : mb.forward) halve(v);
      for (MacroblockVector& v : mb.backward) halve(v);
    }
  }
  return true;
}
