#include "mpeg4dec/engine/vop/unchanged_macroblocks.h"

#include <algorithm>
#include <limits>

namespace mpeg4dec {

void UnchangedMacroblocks::EnsureGrid(int32_t mbWidth, int32_t mbHeight) {
  if (mbWidth == mbWidth_ && mbHeight == mbHeight_) return;
  mbWidth_ = mbWidth;
  mbHeight_ = mbHeight;
  Reset();
}

void UnchangedMacroblocks::Reset() {
  const size_t macroblocks = static_cast<size_t>(std::max(mbWidth_, 0)) * static_cast<size_t>(std::max(mbHeight_, 0));
  serial_ = kUnknown;
  open_ = chainIntact_ = enabled_ = false;
  copiedSince_.assign(macroblocks, kUnknown);
  copied_.assign(macroblocks, 0);
  held_.fill(Held{});
}

uint32_t UnchangedMacroblocks::HeldBy(const FrameStore& store) const {
  const uint8_t* samples = store.planes[kPlaneY].samples.data();
  for (const Held& h : held_)
    if (h.samples == samples && samples) return h.serial;
  return kUnknown;
}

void UnchangedMacroblocks::Forget(const FrameStore& store) {
  const uint8_t* samples = store.planes[kPlaneY].samples.data();
  for (Held& h : held_)
    if (h.samples == samples) h = Held{};
}

// Every macroblock of the last reference picture may differ from every
// earlier one.
void UnchangedMacroblocks::AllChanged() { std::fill(copiedSince_.begin(), copiedSince_.end(), serial_); }

void UnchangedMacroblocks::BeginOther(const FrameStore& target) {
  if (open_) AllChanged();
  open_ = chainIntact_ = enabled_ = false;
  Forget(target);
}

void UnchangedMacroblocks::BeginReference(const FrameStore& target, const FrameStore& reference) {
  if (open_) AllChanged();
  if (serial_ == std::numeric_limits<uint32_t>::max()) Reset();
  targetHolds_ = HeldBy(target);
  Forget(target);
  // The copies read the reference: it must hold the last reference picture.
  chainIntact_ = serial_ != kUnknown && HeldBy(reference) == serial_;
  enabled_ = chainIntact_ && targetHolds_ != kUnknown;
  ++serial_;
  open_ = true;
  std::fill(copied_.begin(), copied_.end(), uint8_t{0});
}

void UnchangedMacroblocks::EndReference(const FrameStore& target, bool complete) {
  if (!open_) return;
  open_ = enabled_ = false;
  if (complete && chainIntact_) {
    for (size_t mb = 0; mb < copiedSince_.size(); ++mb)
      if (!copied_[mb]) copiedSince_[mb] = serial_;
  } else {
    AllChanged();
  }
  // The store of the oldest picture makes room.
  Held* slot = &held_[0];
  for (Held& h : held_)
    if (h.serial < slot->serial) slot = &h;
  *slot = Held{target.planes[kPlaneY].samples.data(), serial_};
}

}  // namespace mpeg4dec
