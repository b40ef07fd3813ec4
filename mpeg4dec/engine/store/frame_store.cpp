#include "mpeg4dec/engine/store/frame_store.h"

#include <cstring>
#include <memory>

namespace mpeg4dec {

namespace {

// Where each plane starts in the store's block: cache-line aligned.
constexpr size_t kPlaneAlignment = 64;
size_t PlaneSpan(const PictureRect& rect) { return (rect.Area() + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment; }

// Pads one plane around `window` by `border` samples and rows.
void PadPlane(const Plane8& plane, const PictureRect& window, int32_t border) {
  if (!window.Valid() || !plane.samples.data()) return;
  // A window whose borders would leave the allocation is not padded.
  const PictureRect& r = plane.rect;
  if (window.left - border < r.left || window.top - border < r.top || window.right + border > r.right ||
      window.bottom + border > r.bottom)
    return;
  const ptrdiff_t stride = plane.rect.stride;
  const int32_t width = window.Width();
  uint8_t* first = plane.At(window.left, window.top);
  for (int32_t y = 0; y < window.Height(); ++y) {
    uint8_t* row = first + y * stride;
    std::memset(row - border, row[0], static_cast<size_t>(border));
    std::memset(row + width, row[width - 1], static_cast<size_t>(border));
  }
  const size_t padded = static_cast<size_t>(width + 2 * border);
  const uint8_t* top = first - border;
  const uint8_t* bottom = top + (window.Height() - 1) * stride;
  for (int32_t r = 1; r <= border; ++r) {
    std::memcpy(const_cast<uint8_t*>(top) - r * stride, top, padded);
    std::memcpy(const_cast<uint8_t*>(bottom) + r * stride, bottom, padded);
  }
}

}  // namespace

namespace {

struct StoreRects {
  PictureRect luma, chroma;
  int32_t paddedWidth, paddedHeight;
};
StoreRects RectsFor(int32_t width, int32_t height) {
  const int32_t paddedWidth = (width + 15) & ~15, paddedHeight = (height + 15) & ~15;
  const int32_t cw = paddedWidth / 2, ch = paddedHeight / 2;
  return {PictureRect::Make(-kLumaMargin, -kLumaMargin, paddedWidth + kLumaMargin, paddedHeight + kLumaMargin),
          PictureRect::Make(-kChromaMargin, -kChromaMargin, cw + kChromaMargin, ch + kChromaMargin), paddedWidth,
          paddedHeight};
}

// The side records after the planes: one per macroblock of the padded
// picture, rounded like a plane so the next store's slice stays aligned.
size_t SideRecordBytes(const StoreRects& r) {
  const size_t bytes = static_cast<size_t>(r.paddedWidth / 16) * static_cast<size_t>(r.paddedHeight / 16) *
                       sizeof(MacroblockSideRecord);
  return (bytes + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment;
}

}  // namespace

size_t FrameStoreBytes(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const StoreRects r = RectsFor(width, height);
  return PlaneSpan(r.luma) + 2 * PlaneSpan(r.chroma) + SideRecordBytes(r);
}

bool AllocateFrameStore(FrameStore& store, int32_t width, int32_t height, AllocationGate gate, uint8_t* memory) {
  FreeFrameStore(store);
  if (width <= 0 || height <= 0) return false;
  const StoreRects sized = RectsFor(width, height);
  const int32_t paddedWidth = sized.paddedWidth, paddedHeight = sized.paddedHeight;
  store.lumaRect = sized.luma;
  store.chromaRect = sized.chroma;
  store.window = PictureRect::Make(0, 0, paddedWidth, paddedHeight);
  store.chromaWindow = PictureRect::Make(0, 0, paddedWidth / 2, paddedHeight / 2);
  store.planeMode = PlaneMode::Rectangular;
  // Y, U and V in one block; the gate is still asked plane by plane.
  const PictureRect* rects[3] = {&store.lumaRect, &store.chromaRect, &store.chromaRect};
  size_t total = 0;
  for (const PictureRect* r : rects) {
    if (gate && !gate(r->Area())) {
      FreeFrameStore(store);
      return false;
    }
    total += PlaneSpan(*r);
  }
  // The side records share the block (all the stores' lie in one block of
  // huge pages with their planes, not on pages of their own).
  total += SideRecordBytes(sized);
  if (memory) {
    store.block.Borrow(memory, total);
  } else if (!store.block.Allocate(total)) {
    FreeFrameStore(store);
    return false;
  }
  size_t offset = 0;
  for (int p : {kPlaneY, kPlaneU, kPlaneV}) {
    Plane8& plane = store.planes[static_cast<size_t>(p)];
    plane.rect = *rects[p];
    plane.samples.Borrow(store.block.data() + offset, plane.rect.Area());
    offset += PlaneSpan(plane.rect);
  }
  store.width = width;
  store.height = height;
  store.mbWidth = paddedWidth / 16;
  store.mbHeight = paddedHeight / 16;
  const size_t macroblocks = static_cast<size_t>(store.mbWidth) * static_cast<size_t>(store.mbHeight);
  // Written before anything reads them: not filled.
  auto* records = reinterpret_cast<MacroblockSideRecord*>(store.block.data() + offset);
  std::uninitialized_default_construct_n(records, macroblocks);
  store.sideRecords = std::span<MacroblockSideRecord>(records, macroblocks);
  store.quantisers.assign(macroblocks, 1);
  store.macroblockInfo.assign(macroblocks, MacroblockInfo{});
  return true;
}

void FreeFrameStore(FrameStore& store) {
  for (Plane8& p : store.planes) {
    p.samples.Free();
    p.rect = PictureRect{};
  }
  store.block.Free();
  store.sideRecords = {};
  store.quantisers.clear();
  store.macroblockInfo.clear();
  store.window = store.chromaWindow = PictureRect{};
  store.width = store.height = store.mbWidth = store.mbHeight = 0;
  store.next = nullptr;
}

void FillFrameStore(FrameStore& store, uint8_t value) {
  for (int p : {kPlaneY, kPlaneU, kPlaneV})
    if (store.planes[p].samples.data()) std::memset(store.planes[p].samples.data(), value, store.planes[p].rect.Area());
}

void PadFrameStore(FrameStore& store) {
  PadPlane(store.planes[kPlaneY], store.window, kLumaPadding);
  PadPlane(store.planes[kPlaneU], store.chromaWindow, kChromaPadding);
  PadPlane(store.planes[kPlaneV], store.chromaWindow, kChromaPadding);
  if (store.planeMode == PlaneMode::GreyScaleShape) PadPlane(store.planes[kPlaneAlpha], store.window, kLumaPadding);
}

}  // namespace mpeg4dec
