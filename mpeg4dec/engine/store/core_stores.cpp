#include "mpeg4dec/engine/store/core_stores.h"

#include <algorithm>
#include <utility>

#include "mpeg4dec/engine/header_parser.h"

namespace mpeg4dec {

void ClipTable::Build() {
  for (int i = -512; i < 512; ++i) table_[static_cast<size_t>(i + 512)] = static_cast<uint8_t>(std::clamp(i, 0, 255));
}

bool CoreStores::Allocate(int32_t width, int32_t height) {
  FreeAll();
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  StoreGeometry g;
  g.width = width;
  g.height = height;
  g.paddedWidth = (width + 15) & ~15;
  g.paddedHeight = (height + 15) & ~15;
  g.mbWidth = g.paddedWidth / 16;
  g.mbHeight = g.paddedHeight / 16;
  g.lumaStride = g.paddedWidth + 2 * kLumaMargin;
  g.chromaStride = g.paddedWidth / 2 + 2 * kChromaMargin;
  g.lumaOrigin = ptrdiff_t{g.lumaStride} * kLumaMargin + kLumaMargin;
  g.chromaOrigin = ptrdiff_t{g.chromaStride} * kChromaMargin + kChromaMargin;
  for (FrameStore& s : stores_) {
    if (!AllocateFrameStore(s, width, height, gate)) {
      FreeAll();
      return false;
    }
  }
  for (int i = 0; i < kDecodeStores; ++i) slots_[static_cast<size_t>(i)] = &stores_[static_cast<size_t>(i)];
  // Every store starts mid-grey: pictures of shape layers are shown whole,
  // and their VOPs write only their windows.
  for (FrameStore& s : stores_) FillFrameStore(s, 0x80);
  clip.Build();
  geometry_ = g;
  allocated_ = true;
  return true;
}

void CoreStores::FreeAll() {
  for (FrameStore& s : stores_) FreeFrameStore(s);
  slots_.fill(nullptr);
  geometry_ = StoreGeometry{};
  allocated_ = false;
}

void CoreStores::Exchange(StoreRole a, StoreRole b) {
  std::swap(slots_[static_cast<size_t>(a)], slots_[static_cast<size_t>(b)]);
}

void CoreStores::RotateTargets(bool isB, int queuedReferences, bool primed) {
  if (!allocated_) return;
  if (isB) Exchange(StoreRole::BSpare, StoreRole::BTarget);
  else if (queuedReferences > 1 && primed) Exchange(StoreRole::OlderReference, StoreRole::PreviousReference);
}

void CoreStores::AdvanceReferences() {
  if (allocated_) Exchange(StoreRole::PreviousReference, StoreRole::CurrentReference);
}

}  // namespace mpeg4dec
