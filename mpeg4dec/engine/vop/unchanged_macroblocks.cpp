/*
 * Tracks which picture each frame store holds, so that a macroblock copy whose result is already
 * in the target can be left out. Stores are recognised by the address of their luma samples.
 * EnsureGrid sizes the per-macroblock arrays and so comes first; then each picture runs from a
 * Begin call, through Copied for its copied macroblocks, to End, which files the target's new
 * contents.
 */
#include "mpeg4dec/engine/vop/unchanged_macroblocks.h"

#include <algorithm>
#include <limits>
#include <utility>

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
  open_ = bidirectional_ = sourceKnown_ = enabled_ = false;
  copiedSince_.assign(macroblocks, kUnknown);
  copied_.assign(macroblocks, 0);
  held_.fill(Held{});
}

const UnchangedMacroblocks::Held* UnchangedMacroblocks::Find(const FrameStore& store) const {
  const uint8_t* samples = store.planes[kPlaneY].samples.data();
  // Free slots hold a null pointer, so a store without samples must not match one.
  for (const Held& h : held_)
    if (samples && h.samples == samples) return &h;
  return nullptr;
}

uint32_t UnchangedMacroblocks::SerialOf(const FrameStore& store) const {
  const Held* h = Find(store);
  return h ? h->serial : kUnknown;
}

void UnchangedMacroblocks::Forget(const FrameStore& store) {
  const uint8_t* samples = store.planes[kPlaneY].samples.data();
  for (Held& h : held_)
    if (h.samples == samples) h = Held{};
}

UnchangedMacroblocks::Held& UnchangedMacroblocks::Slot(const FrameStore& store) {
  Forget(store);
  // With no slot free, the first is evicted, and its store reads as unknown from then on.
  Held* slot = &held_[0];
  for (Held& h : held_)
    if (!h.samples) slot = &h;
  *slot = Held{};
  slot->samples = store.planes[kPlaneY].samples.data();
  return *slot;
}

// Every macroblock of the last reference picture may differ from every
// earlier one.
void UnchangedMacroblocks::AllChanged() { std::fill(copiedSince_.begin(), copiedSince_.end(), serial_); }

void UnchangedMacroblocks::BeginReference(const FrameStore& target, const FrameStore& reference) {
  if (open_ && !bidirectional_) AllChanged();
  // Numbering restarts at 1; incrementing past the maximum would give 0, which means unknown.
  if (serial_ == std::numeric_limits<uint32_t>::max()) Reset();
  // Read before Forget drops the entry. With serial_ 5, a target holding 4 and copiedSince_ 3,
  // pictures 3 to 5 agree there, so no copy is needed.
  targetHolds_ = SerialOf(target);
  Forget(target);
  // The copies read the reference: it must hold the last reference picture.
  sourceKnown_ = serial_ != kUnknown && SerialOf(reference) == serial_;
  enabled_ = sourceKnown_ && targetHolds_ != kUnknown;
  ++serial_;
  open_ = true;
  bidirectional_ = false;
  std::fill(copied_.begin(), copied_.end(), uint8_t{0});
}

void UnchangedMacroblocks::BeginBidirectional(const FrameStore& target, const FrameStore& pastReference) {
  if (open_ && !bidirectional_) AllChanged();
  copySource_ = SerialOf(pastReference);
  sourceKnown_ = copySource_ != kUnknown;
  const Held* held = Find(target);
  const bool heldB = held && held->serial == kUnknown && held->from.size() == copiedSince_.size();
  // Copied out because Forget below clears the entry.
  if (heldB) targetFrom_ = held->from;
  enabled_ = sourceKnown_ && heldB;
  Forget(target);
  open_ = bidirectional_ = true;
  std::fill(copied_.begin(), copied_.end(), uint8_t{0});
}

void UnchangedMacroblocks::End(const FrameStore& target, bool complete) {
  if (!open_) return;
  open_ = enabled_ = false;
  const bool known = complete && sourceKnown_;
  Held& held = Slot(target);
  if (bidirectional_) {
    held.from.resize(copied_.size());
    for (size_t mb = 0; mb < copied_.size(); ++mb) held.from[mb] = known && copied_[mb] ? copySource_ : kUnknown;
    return;
  }
  held.serial = serial_;
  if (!known) {
    AllChanged();
    return;
  }
  // Copied macroblocks keep their older number, extending their run of equal pictures; the others
  // start a new run here.
  for (size_t mb = 0; mb < copiedSince_.size(); ++mb)
    if (!copied_[mb]) copiedSince_[mb] = serial_;
}

}  // namespace mpeg4dec
