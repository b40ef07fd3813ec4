#pragma once
// The decoder core's frame stores: five decode stores that rotate between
// decode targets and references (no picture is copied, only the slots
// exchange stores), the picture geometry they were made for and the clip
// table that lives with them.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/store/aligned_bytes.h"
#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

enum class StoreRole : int {
  OlderReference = 0,
  PreviousReference = 1,
  CurrentReference = 2,  // decode target of I-, P- and S-VOPs
  BSpare = 3,
  BTarget = 4,           // decode target of B-VOPs
};
constexpr int kDecodeStores = 5;

// Sample clamping for reconstruction: entry i (-512..511) is i clamped to
// 0..255.
class ClipTable {
 public:
  void Build();
  uint8_t operator[](int i) const { return table_[static_cast<size_t>(i + 512)]; }

 private:
  std::array<uint8_t, 1024> table_{};
};

struct StoreGeometry {
  int32_t width = 0, height = 0;              // the picture's
  int32_t paddedWidth = 0, paddedHeight = 0;  // rounded up to 16
  int32_t mbWidth = 0, mbHeight = 0;
  int32_t lumaStride = 0, chromaStride = 0;
  // From a plane's first sample to the picture's first sample.
  ptrdiff_t lumaOrigin = 0, chromaOrigin = 0;
};

class CoreStores {
 public:
  // Makes the five stores for a picture of width x height (each 1..4096)
  // and fills their Y, U and V planes with mid-grey, so a predicted picture
  // without a decoded reference predicts from grey.
  // false, with no stores, when memory fails or the size is out of range.
  bool Allocate(int32_t width, int32_t height);
  void FreeAll();
  // Makes the stores larger (width x height, neither below the present
  // size) keeping what each holds: the picture area of its planes, shape
  // and alpha included, its window, padded again, its plane mode and its
  // records (a reference held for display is shown after a B-VOP that made
  // the picture grow), so a reference of a shape layer still predicts the
  // VOP whose window made the picture grow. The slots
  // keep their stores. False, with the stores as they were, when memory
  // fails or the size is out of range.
  bool Grow(int32_t width, int32_t height);
  bool Allocated() const { return allocated_; }
  const StoreGeometry& Geometry() const { return geometry_; }

  FrameStore* Slot(StoreRole role) const { return slots_[static_cast<int>(role)]; }
  // Before a picture: keeps the pictures still waiting in the reorder queue
  // from being overwritten (`queuedReferences` counts the held one).
  void RotateTargets(bool isB, int queuedReferences, bool primed);
  // Before a reference picture: the last reference becomes the previous
  // one and the new picture is decoded into the store of the older.
  void AdvanceReferences();

  ClipTable clip;
  // Asked before each allocation; tests make allocations fail with it.
  AllocationGate gate = nullptr;

 private:
  void Exchange(StoreRole a, StoreRole b);
  static StoreGeometry GeometryFor(int32_t width, int32_t height);

  std::array<FrameStore, kDecodeStores> stores_;
  // The block the stores' planes lie in, when Allocate made one.
  AlignedBytes planes_;
  std::array<FrameStore*, kDecodeStores> slots_{};
  StoreGeometry geometry_;
  bool allocated_ = false;
};

}  // namespace mpeg4dec
