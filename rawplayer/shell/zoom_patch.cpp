/*
 * Copies the surroundings of one point out of two buffers of the same picture: packed pixels for
 * the colours, and a luma plane followed by two equal chroma planes for the samples.
 */
#include "rawplayer/shell/zoom_patch.h"

#include "rawplayer/model/picture_format.h"

void FillZoomPatch(ZoomPatch* patch, const ZoomSource& s, int x, int y) {
  patch->x = x;
  patch->y = y;
  const bool is420 = IsChroma420(s.format);
  const int64_t luma = int64_t{s.width} * s.height;
  const int64_t chromaPlane = is420 ? luma / 4 : luma / 2;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int row = y - 1 + i, column = x - 1 + j;
      uint8_t* rgb = patch->rgb[i * 3 + j];
      uint8_t* yuv = patch->yuv[i * 3 + j];
      // Zeroed before the bounds test, so a skipped cell keeps nothing from the previous point.
      rgb[0] = rgb[1] = rgb[2] = yuv[0] = yuv[1] = yuv[2] = 0;
      if (!s.rgb || !s.picture || row < 0 || column < 0 || row >= s.height || column >= s.width) continue;
      const uint8_t* pixel = s.rgb + (int64_t{row} * s.width + column) * 4;
      rgb[0] = pixel[2];
      rgb[1] = pixel[1];
      rgb[2] = pixel[0];
      // In a 4:2:0 picture 16 wide, row 5, column 7 gives 2 * 8 + 3 = 19.
      const int64_t chroma = int64_t{is420 ? row / 2 : row} * (s.width / 2) + column / 2;
      yuv[0] = s.picture[int64_t{row} * s.width + column];
      yuv[1] = s.picture[luma + chroma];
      yuv[2] = s.picture[luma + chromaPlane + chroma];
    }
  }
}
