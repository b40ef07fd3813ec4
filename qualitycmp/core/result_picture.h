#pragma once
// The "Result" picture of the comparison, drawn into a 32-bit RGB buffer
// (blue, green, red, unused per pixel; rows `pitch` bytes apart): the
// difference of the two pictures, shown as it is ("Subtraction") or in
// false colours ("Comparison"), with the crop rectangle blanked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/hresult.h"

// difference[i] := |first[i] − second[i]| for every byte (difference may be
// first).
void DifferencePicture(const uint8_t* first, const uint8_t* second, uint8_t* difference, size_t size);

// Display channels.
constexpr int kChannelYuv = 0, kChannelY = 1, kChannelU = 2, kChannelV = 3;

// A YV12 or UYVY picture (CVideoFrame formats) into RGB32 in the channel:
// colour, or grey from one plane. E_FAIL for a size that is not positive or
// an unknown channel, E_POINTER for null buffers, E_NOTIMPL for another
// format.
HRESULT ConvertToRgb32(int format, int width, int height, const uint8_t* picture, uint8_t* bits, ptrdiff_t pitch,
                       int channel);

// The colour of a green value g of the converted difference: black for
// identical pictures (g = 135), then blue, cyan, green, yellow and red as
// the difference grows. Writes blue, green, red.
void ComparisonColour(int g, uint8_t* bgr);
// The same by band value f = ((g − 135)·1280)/120, clamped to [0, 1280].
void ComparisonBandColour(int f, uint8_t* bgr);
void ComparisonBands(uint8_t* bits, ptrdiff_t pitch, int width, int height);

// Crop modes of the region.
constexpr int kCropNotUse = 0, kCropNormal = 1, kCropInverse = 2;
// Sets to 0 the pixels outside [x1, x2) × [y1, y2) (Normal) or inside it
// (Inverse); corners are clamped to the picture.
void BlankCrop(uint8_t* bits, ptrdiff_t pitch, int width, int height, int mode, int x1, int y1, int x2, int y2);

// How the result picture shows the difference: its channel, false colours
// ("Comparison") or not, and the crop blanked.
struct ResultLook {
  int channel = kChannelYuv;
  bool comparison = false;
  int cropMode = kCropNotUse;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Share `part` (from 0) of `parts` of the result picture of two pictures
// of one format and size (each `size` bytes): DifferencePicture,
// ConvertToRgb32, ComparisonBands and BlankCrop, a strip of rows at a time,
// so the difference is still in the cache when it is converted. The shares
// take the strips in turn and may be drawn at once on other threads, each
// with its own `scratch`; a layout whose rows cannot be converted apart is
// drawn whole by the first. Answers as ConvertToRgb32; the bands and the
// crop are drawn whatever it answers.
HRESULT DrawDifference(int format, int width, int height, const uint8_t* first, const uint8_t* second, size_t size,
                       uint8_t* bits, ptrdiff_t pitch, const ResultLook& look, int part, int parts,
                       std::vector<uint8_t>* scratch);
