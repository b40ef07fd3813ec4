#pragma once
// Which skipped macroblocks of a reference picture need no copy. A skipped
// macroblock copies the co-located macroblock of the previous reference;
// the stores rotate, so the store a reference picture is decoded into often
// holds an earlier reference already, and where that macroblock was copied
// unchanged in every reference picture since, the store holds the very
// samples the copy would write.
//
// Reference pictures are numbered as they are decoded. For each macroblock
// the tracker keeps the number from which on every reference picture holds
// the same samples there; for each store, the number of the reference
// picture it holds. Anything it cannot vouch for (a picture that did not
// finish, one decoded by another loop, a store that took a B picture) ends
// what it knows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

class UnchangedMacroblocks {
 public:
  // Nothing is known after a change of the macroblock grid.
  void EnsureGrid(int32_t mbWidth, int32_t mbHeight);
  // Before a reference picture is decoded into `target` from `reference`.
  void BeginReference(const FrameStore& target, const FrameStore& reference);
  // Before a picture that is not a reference is decoded into `target`.
  void BeginOther(const FrameStore& target);
  // Whether macroblock `mb` of `target` holds what a copy from the reference
  // would write (BeginReference's stores).
  bool TargetHolds(size_t mb) const { return enabled_ && copiedSince_[mb] <= targetHolds_; }
  // Macroblock `mb` of the reference picture begun was copied unchanged.
  void Copied(size_t mb) { copied_[mb] = 1; }
  // After the reference picture: `complete` when its loop tracked every
  // copy (the others changed); else every macroblock may have changed.
  void EndReference(const FrameStore& target, bool complete);

 private:
  static constexpr uint32_t kUnknown = 0;
  void Reset();
  uint32_t HeldBy(const FrameStore& store) const;
  void Forget(const FrameStore& store);
  void AllChanged();

  uint32_t serial_ = kUnknown;  // the last reference picture begun
  bool open_ = false;           // it has not ended yet
  // Its reference held the reference picture before it; and copies may be
  // left out (the target holds an earlier one too).
  bool chainIntact_ = false, enabled_ = false;
  int32_t mbWidth_ = -1, mbHeight_ = -1;
  uint32_t targetHolds_ = kUnknown;
  std::vector<uint32_t> copiedSince_;
  std::vector<uint8_t> copied_;
  // The reference picture each store holds, by its luma samples.
  struct Held {
    const uint8_t* samples = nullptr;
    uint32_t serial = kUnknown;
  };
  std::array<Held, 8> held_{};
};

}  // namespace mpeg4dec
