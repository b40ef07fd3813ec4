/*
 * Builds the table from display positions to macroblock records in one pass over the storage
 * order; its entries point into the picture's own records, so the map must not outlive them.
 */
#include "mainprog/views/avc/avc_mb_map.h"

using avc_records::AvcMbInfo;

void BuildAvcMbMap(const AvcPictureCopy& picture, int interlaceView, AvcMbMap& map) {
  const int w = picture.width, h = picture.height;
  map.assign(picture.mbs.size(), nullptr);
  const bool interleaved = picture.interlace == 1 && interlaceView == 0;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const AvcMbInfo& mb = picture.mbs[static_cast<size_t>(i) * static_cast<size_t>(w) + static_cast<size_t>(j)];
      if (!mb.valid) continue;
      int64_t row;
      // With h = 6, storage rows 0, 1, 2 go to display rows 0, 2, 4 and rows 3, 4, 5 to 1, 3, 5.
      if (interleaved)
        row = i < h / 2 ? 2 * i : 2 * (i - h / 2) + 1;
      else
        row = int64_t{mb.row} + (mb.picture_structure == 2 ? h / 2 : 0);
      const int64_t column = mb.column;
      // The decoder's own coordinates are not trusted to stay inside.
      if (row < 0 || row >= h || column < 0 || column >= w) continue;
      map[static_cast<size_t>(row * w + column)] = &mb;
    }
}
