#include "mainprog/views/avc/avc_picture_copy.h"

#include <algorithm>

using namespace avc_records;

AvcCopyRefusal CopyAvcPicture(const AvcPictureInfo& from, AvcPictureCopy& to) {
  const int64_t w = from.width_mbs, h = from.height_mbs;
  if (w < 1 || h < 1 || w * h > kAvcMaxPictureMbs) return AvcCopyRefusal::kSize;
  if (!from.sps || !from.pps || !from.mbs) return AvcCopyRefusal::kNoTables;
  const size_t count = static_cast<size_t>(w * h);

  // Every slice holds at least one macroblock, so a longer list is broken
  // (or loops) and is refused before anything is allocated for it.
  size_t slices = 0;
  for (const AvcSliceInfo* node = from.slices; node; node = node->next)
    if (++slices > count) return AvcCopyRefusal::kSliceCount;

  to.available = from.available;
  to.interlace = from.interlace;
  to.width = static_cast<int32_t>(w);
  to.height = static_cast<int32_t>(h);
  to.sps.assign(from.sps, from.sps + kAvcSpsSlots);
  to.pps.assign(from.pps, from.pps + kAvcPpsSlots);
  to.mbs.assign(from.mbs, from.mbs + count);
  to.slices.clear();
  to.slices.reserve(slices);
  for (const AvcSliceInfo* node = from.slices; node; node = node->next) to.slices.push_back(node->record);
  return AvcCopyRefusal::kNone;
}
