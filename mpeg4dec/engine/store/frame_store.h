#pragma once
// One decoded picture: its sample planes inside borders that motion
// compensation may read, its records and times, and the per-macroblock data
// the decoder needs after the picture is done.

#include <array>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/picture_hooks.h"
#include "mpeg4dec/engine/store/aligned_bytes.h"

namespace mpeg4dec {

// Borders around the picture: motion compensation reads up to 32 samples
// outside it; padding writes 32 (chroma 16) of the 48 (24).
constexpr int32_t kLumaMargin = 48;
constexpr int32_t kChromaMargin = 24;
constexpr int32_t kLumaPadding = 32;
constexpr int32_t kChromaPadding = 16;

// A rectangle of samples with the stride of the plane it describes.
struct PictureRect {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  uint32_t stride = 0;

  static PictureRect Make(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return PictureRect{left, top, right, bottom, static_cast<uint32_t>(right > left ? right - left : 0)};
  }
  bool Valid() const { return left < right && top < bottom; }
  int32_t Width() const { return Valid() ? right - left : 0; }
  int32_t Height() const { return Valid() ? bottom - top : 0; }
  size_t Area() const { return Valid() ? size_t{stride} * static_cast<size_t>(bottom - top) : 0; }
  // Offset of sample (x, y) from the rectangle's first sample.
  ptrdiff_t Offset(int32_t x, int32_t y) const {
    return Valid() ? static_cast<ptrdiff_t>(y - top) * stride + (x - left) : 0;
  }
};

// Samples of one plane and the rectangle they cover.
struct Plane8 {
  AlignedBytes samples;
  PictureRect rect;

  uint8_t* At(int32_t x, int32_t y) const { return samples.data() + rect.Offset(x, y); }
};

enum class PlaneMode : int32_t { Rectangular = 0, BinaryShape = 1, GreyScaleShape = 2 };
enum PlaneIndex : int { kPlaneY = 0, kPlaneU = 1, kPlaneV = 2, kPlaneAlpha = 3, kPlaneShape = 4, kPlaneChromaShape = 5 };

// What the decoder keeps per macroblock for later pictures; the macroblock's
// quantiser is the last word.
struct MacroblockSideRecord {
  uint8_t data[144];
  int32_t quantiser;
};
static_assert(sizeof(MacroblockSideRecord) == 148);

struct FrameStore {
  std::vector<MacroblockSideRecord> sideRecords;
  // One quantiser per macroblock: the table post-processing reads.
  std::vector<uint8_t> quantisers;
  // The picture's macroblock records (its DecodedFrameInfo points here).
  std::vector<MacroblockInfo> macroblockInfo;
  // The records, coding type, times and not-shown flag of the picture.
  DecodedPicture picture;
  // The store after this one in display order, set when it leaves the
  // reorder queue.
  FrameStore* next = nullptr;
  PlaneMode planeMode = PlaneMode::Rectangular;
  std::array<Plane8, 6> planes;
  PictureRect lumaRect, chromaRect;
  PictureRect window, chromaWindow;
  // The picture's size; the window covers it rounded up to whole macroblocks.
  int32_t width = 0, height = 0;
  int32_t mbWidth = 0, mbHeight = 0;

  // Top-left sample of the window in a plane.
  uint8_t* Origin(int plane) const {
    const PictureRect& w = plane == kPlaneU || plane == kPlaneV ? chromaWindow : window;
    return planes[plane].At(w.left, w.top);
  }
  ptrdiff_t Stride(int plane) const { return planes[plane].rect.stride; }
};

// Allocates the planes of a rectangular store for a picture of width x
// height and its per-macroblock tables; false, with nothing allocated, when
// memory fails.
bool AllocateFrameStore(FrameStore& store, int32_t width, int32_t height, AllocationGate gate);
void FreeFrameStore(FrameStore& store);
// Sets every sample of Y, U and V to `value`.
void FillFrameStore(FrameStore& store, uint8_t value);

// Repeats the window's edge samples into the borders around it: 32 luma
// (16 chroma) samples on each side and 32 (16) rows above and below. A
// store whose window is not set is left alone.
void PadFrameStore(FrameStore& store);

}  // namespace mpeg4dec
