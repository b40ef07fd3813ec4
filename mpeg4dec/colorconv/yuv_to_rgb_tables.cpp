/*
 * Fills the tables inside a function-local static, so they are built on first use and concurrent
 * callers wait; 4768 is 298 × 16, making Y = 16 give 0.
 */
#include "mpeg4dec/colorconv/yuv_to_rgb_tables.h"

const YuvToRgbTables& BuildYuvToRgbTables() {
  static const YuvToRgbTables tables = [] {
    YuvToRgbTables t{};
    for (int i = 0; i < 2048; ++i) t.clipTable[i] = i < 512 ? 0 : i < 768 ? i - 512 : 255;
    for (int i = 0; i < 256; ++i) {
      t.luma[i] = 298 * i - 4768;
      t.blueFromU[i] = 517 * i - 66176;
      t.greenFromU[i] = 100 * i - 12800;
      t.greenFromV[i] = 208 * i - 26624;
      t.redFromV[i] = 409 * i - 52352;
    }
    return t;
  }();
  return tables;
}
