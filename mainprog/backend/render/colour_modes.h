#pragma once
// How a picture becomes the RGB32 picture on the screen: in full colour,
// or one of its planes as grey; and the field view that shows the top field
// above the bottom one.

#include <cstddef>
#include <cstdint>

#include "mainprog/backend/render/video_sample.h"
#include "platform/com/hresult.h"

// The presentation modes of the View menu, by their stored values.
enum class ColourMode : int32_t {
  kYuv = 0,  // full colour
  kY = 1,    // luma as grey
  kU = 2,    // the U (Cb) samples as grey
  kV = 3,    // the V (Cr) samples as grey
};

// Writes `sample` into `bits` (rows `pitch` bytes apart, B, G, R, x per
// pixel). Mode 0 writes all four bytes, modes 1 to 3 leave the fourth one
// as it was; each chroma sample covers two pixels of two rows. E_NOTIMPL
// for a picture without a format, E_FAIL for an unknown mode, E_POINTER
// without bits or pixels. The caller locks the sample.
HRESULT ConvertPicture(const CQuorvelVideoSample& sample, int32_t mode, uint8_t* bits, ptrdiff_t pitch);
// What ConvertPicture would answer, without writing: S_OK when it would
// convert. The caller locks the sample.
HRESULT CheckConversion(const CQuorvelVideoSample& sample, int32_t mode, const uint8_t* bits);

// Rows 0, 2, 4 … of the picture move to the upper half and rows 1, 3, 5 …
// to the lower half, a whole pitch per row.
void SeparateFields(uint8_t* bits, ptrdiff_t pitch, int height);
