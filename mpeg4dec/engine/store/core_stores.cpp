#include "mpeg4dec/engine/store/core_stores.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/store/shape_planes.h"

namespace mpeg4dec {

void ClipTable::Build() {
  for (int i = -512; i < 512; ++i) table_[static_cast<size_t>(i + 512)] = static_cast<uint8_t>(std::clamp(i, 0, 255));
}

namespace {

// Copies the picture area of every plane `from` has into `to`, a store at
// least as large with the same planes.
void CopyPictureArea(const FrameStore& from, FrameStore& to) {
  for (int p = kPlaneY; p <= kPlaneChromaShape; ++p) {
    const Plane8& source = from.planes[static_cast<size_t>(p)];
    const Plane8& target = to.planes[static_cast<size_t>(p)];
    if (!source.samples.data() || !target.samples.data()) continue;
    const int32_t unit = p == kPlaneU || p == kPlaneV || p == kPlaneChromaShape ? 8 : 16;
    const size_t width = static_cast<size_t>(from.mbWidth * unit);
    for (int32_t y = 0; y < from.mbHeight * unit; ++y) std::memcpy(target.At(0, y), source.At(0, y), width);
  }
}

// A reference held for display after the stores grew is shown from its
// larger store, at the larger size: its records and quantisers keep their
// macroblocks' places in the wider grid, and the new macroblocks hold none.
void CopyPictureRecords(const FrameStore& from, FrameStore& to) {
  to.picture = from.picture;
  to.next = from.next;
  const size_t fromWidth = static_cast<size_t>(from.mbWidth), toWidth = static_cast<size_t>(to.mbWidth);
  const bool fits = from.mbWidth <= to.mbWidth && from.mbHeight <= to.mbHeight &&
                    from.macroblockInfo.size() == fromWidth * static_cast<size_t>(from.mbHeight) &&
                    from.quantisers.size() == from.macroblockInfo.size();
  std::fill(to.macroblockInfo.begin(), to.macroblockInfo.end(), MacroblockInfo{});
  for (size_t row = 0; fits && row < static_cast<size_t>(from.mbHeight); ++row) {
    std::copy_n(from.macroblockInfo.begin() + static_cast<ptrdiff_t>(row * fromWidth), fromWidth,
                to.macroblockInfo.begin() + static_cast<ptrdiff_t>(row * toWidth));
    std::copy_n(from.quantisers.begin() + static_cast<ptrdiff_t>(row * fromWidth), fromWidth,
                to.quantisers.begin() + static_cast<ptrdiff_t>(row * toWidth));
  }
  to.picture.info.mb_width = static_cast<uint32_t>(to.mbWidth);
  to.picture.info.mb_height = static_cast<uint32_t>(to.mbHeight);
  to.picture.info.macroblocks = to.macroblockInfo.empty() ? nullptr : to.macroblockInfo.data();
}

}  // namespace

StoreGeometry CoreStores::GeometryFor(int32_t width, int32_t height) {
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
  return g;
}

bool CoreStores::Allocate(int32_t width, int32_t height) {
  FreeAll();
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  const StoreGeometry g = GeometryFor(width, height);
  // The planes of all the stores in one block, which from its size on lies
  // on huge pages: filling the stores then faults once per 2 MiB, not once
  // per 4 KiB. Without that memory each store takes a block of its own.
  const size_t bytes = FrameStoreBytes(width, height);
  const bool shared = planes_.Allocate(bytes * kDecodeStores);
  for (size_t i = 0; i < stores_.size(); ++i) {
    if (!AllocateFrameStore(stores_[i], width, height, gate, shared ? planes_.data() + i * bytes : nullptr)) {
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

bool CoreStores::Grow(int32_t width, int32_t height) {
  if (!allocated_ || width < geometry_.width || height < geometry_.height || width > kMaxPictureSide ||
      height > kMaxPictureSide)
    return false;
  // All the larger stores first: a failure leaves the present ones whole.
  std::array<FrameStore, kDecodeStores> larger;
  for (size_t i = 0; i < larger.size(); ++i) {
    FrameStore& to = larger[i];
    const FrameStore& from = stores_[i];
    if (!AllocateFrameStore(to, width, height, gate) || !AllocateShapePlanes(to, from.planeMode, gate)) return false;
    FillFrameStore(to, 0x80);
    CopyPictureArea(from, to);
    CopyPictureRecords(from, to);
    if (from.window.Valid()) {
      to.window = from.window;
      to.chromaWindow = from.chromaWindow;
    }
    PadFrameStore(to);
  }
  // The slots point at the stores, which stay where they are.
  for (size_t i = 0; i < larger.size(); ++i) stores_[i] = std::move(larger[i]);
  planes_.Free();  // the larger stores have blocks of their own
  geometry_ = GeometryFor(width, height);
  return true;
}

void CoreStores::FreeAll() {
  for (FrameStore& s : stores_) FreeFrameStore(s);
  planes_.Free();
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
