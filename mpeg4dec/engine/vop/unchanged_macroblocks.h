#pragma once
// Which copied macroblocks need no copy. A skipped macroblock of a P-picture
// copies the co-located macroblock of the previous reference, and a
// macroblock of a B-picture whose co-located one was not coded that of the
// past reference. The stores rotate, so the store a picture is decoded into
// often holds an earlier picture of the same kind already, and where that
// picture's macroblock has the samples the copy would write, the copy is
// left out.
//
// Reference pictures are numbered as they are decoded. For each macroblock
// the tracker keeps the number from which on every reference picture holds
// the same samples there; for each store, the number of the reference
// picture it holds, or for a store holding a B picture, per macroblock the
// number of the reference it copied that macroblock from. Anything it
// cannot vouch for (a picture that did not finish, one decoded by a loop
// that does not tell its copies, an unknown store) ends what it knows.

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
  // Before a reference picture is decoded into `target`, predicted from
  // `reference`.
  void BeginReference(const FrameStore& target, const FrameStore& reference);
  // Before a B picture is decoded into `target`, its copies taken from
  // `pastReference`.
  void BeginBidirectional(const FrameStore& target, const FrameStore& pastReference);
  // Whether macroblock `mb` of the target already holds what its copy would
  // write.
  bool TargetHolds(size_t mb) const {
    if (!enabled_) return false;
    const uint32_t since = copiedSince_[mb];
    if (!bidirectional_) return since <= targetHolds_;
    const uint32_t from = targetFrom_[mb];
    return from != kUnknown && since <= from && since <= copySource_;
  }
  // Macroblock `mb` of the picture begun was copied (and holds what the
  // copy wrote).
  void Copied(size_t mb) { copied_[mb] = 1; }
  // After the picture: `complete` when its loop told every copy (the other
  // macroblocks changed); else every macroblock may have changed.
  void End(const FrameStore& target, bool complete);

 private:
  static constexpr uint32_t kUnknown = 0;
  struct Held {
    const uint8_t* samples = nullptr;
    uint32_t serial = kUnknown;   // a reference picture's number; kUnknown for a B picture
    std::vector<uint32_t> from;   // a B picture's: the reference each macroblock copied
  };
  void Reset();
  const Held* Find(const FrameStore& store) const;
  uint32_t SerialOf(const FrameStore& store) const;
  void Forget(const FrameStore& store);
  Held& Slot(const FrameStore& store);
  void AllChanged();

  uint32_t serial_ = kUnknown;  // the last reference picture begun
  bool open_ = false;           // a picture has begun and not ended
  bool bidirectional_ = false;  // it is a B picture
  // Its copies read the last reference (a reference picture's) or a known
  // one (a B picture's); and copies may be left out.
  bool sourceKnown_ = false, enabled_ = false;
  uint32_t targetHolds_ = kUnknown, copySource_ = kUnknown;
  std::vector<uint32_t> targetFrom_;  // the reference each macroblock of a B target was copied from
  int32_t mbWidth_ = -1, mbHeight_ = -1;
  std::vector<uint32_t> copiedSince_;
  std::vector<uint8_t> copied_;
  std::array<Held, 8> held_{};
};

}  // namespace mpeg4dec
