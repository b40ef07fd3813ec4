#pragma once
// One decoded picture: its sample planes inside borders that motion
// compensation may read, its records and times, and the per-macroblock data
// the decoder needs after the picture is done.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mpeg4dec/engine/picture_hooks.h"
#include "mpeg4dec/engine/sprite/plane8.h"
#include "mpeg4dec/engine/store/aligned_bytes.h"
#include "mpeg4dec/engine/store/large_table_allocator.h"

namespace mpeg4dec {

// Borders around the picture: motion compensation reads up to 32 samples
// outside it; padding writes 32 (chroma 16) of the 48 (24).
constexpr int32_t kLumaMargin = 48;
constexpr int32_t kChromaMargin = 24;
constexpr int32_t kLumaPadding = 32;
constexpr int32_t kChromaPadding = 16;

enum class PlaneMode : int32_t { Rectangular = 0, BinaryShape = 1, GreyScaleShape = 2 };

// What the decoder keeps per macroblock for later pictures; the macroblock's
// quantiser is the last word.
struct MacroblockSideRecord {
  uint8_t data[144];
  int32_t quantiser;
};
static_assert(sizeof(MacroblockSideRecord) == 148);

struct FrameStore {
  // In the store's block after its planes (or in the stores' shared block):
  // written before anything reads them, so never filled.
  std::span<MacroblockSideRecord> sideRecords;
  // One quantiser per macroblock: the table post-processing reads.
  std::vector<uint8_t> quantisers;
  // The picture's macroblock records (its DecodedFrameInfo points here).
  std::vector<MacroblockInfo, LargeTableAllocator<MacroblockInfo>> macroblockInfo;
  // The records, coding type, times and not-shown flag of the picture.
  DecodedPicture picture;
  // The store after this one in display order, set when it leaves the
  // reorder queue.
  FrameStore* next = nullptr;
  PlaneMode planeMode = PlaneMode::Rectangular;
  std::array<Plane8, 6> planes;
  // The samples of Y, U and V and the side records, which borrow it.
  AlignedBytes block;
  PictureRect lumaRect, chromaRect;
  PictureRect window, chromaWindow;
  // The picture's size; the window covers it rounded up to whole macroblocks.
  int32_t width = 0, height = 0;
  int32_t mbWidth = 0, mbHeight = 0;

  // Top-left sample of the window in a plane.
  uint8_t* Origin(int plane) const {
    const PictureRect& w = plane == kPlaneU || plane == kPlaneV || plane == kPlaneChromaShape ? chromaWindow : window;
    return planes[plane].At(w.left, w.top);
  }
  // Top-left sample of the picture in a plane: where the shown picture
  // starts, whatever window the last VOP of a shape layer had.
  uint8_t* PictureOrigin(int plane) const { return planes[plane].At(0, 0); }
  ptrdiff_t Stride(int plane) const { return planes[plane].rect.stride; }
};

// Allocates the planes of a rectangular store for a picture of width x
// height and its per-macroblock tables; false, with nothing allocated, when
// memory fails. With `memory` (FrameStoreBytes bytes, 32-byte aligned) the
// planes and the side records lie there instead of in a block of their own;
// its owner keeps it for as long as the store uses it.
bool AllocateFrameStore(FrameStore& store, int32_t width, int32_t height, AllocationGate gate,
                        uint8_t* memory = nullptr);
// The bytes the Y, U and V planes and the side records of a store for
// width x height take; 0 for a size that is not positive.
size_t FrameStoreBytes(int32_t width, int32_t height);
void FreeFrameStore(FrameStore& store);
// Sets every sample of Y, U and V to `value`.
void FillFrameStore(FrameStore& store, uint8_t value);

// Repeats the window's edge samples into the borders around it: 32 luma
// (16 chroma) samples on each side and 32 (16) rows above and below. A
// store whose window is not set is left alone.
void PadFrameStore(FrameStore& store);

}  // namespace mpeg4dec
