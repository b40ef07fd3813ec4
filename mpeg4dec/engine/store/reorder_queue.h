#pragma once
// Puts decoded pictures into display order. Each reference picture (I, P,
// S) is held back until the next reference arrives, so the B pictures
// decoded after it are shown before it; a B picture packed into the held
// reference's sample (its time within 100 units) exchanges times with it,
// the reference moved on by its duration. A B picture shown after a held
// reference that is not (its sample lay before a seek's target) makes the
// reference shown, after it, unless pictures to show came before it, the
// times are in display order or its sample was marked preroll (that
// reference lies past the end).

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

constexpr int32_t kEnginePointerError = static_cast<int32_t>(0x80004003u);  // E_POINTER

int64_t StartTime(const PictureTimeRecord& t);
int64_t StopTime(const PictureTimeRecord& t);
void SetTimes(PictureTimeRecord& t, int64_t start, int64_t stop);

class ReorderQueue {
 public:
  static constexpr int kCapacity = 10;

  // Queues a decoded picture. E_POINTER for a null store or a full queue
  // (the picture is lost for display); S_FALSE (1) for a B picture while
  // no reference is held (dropped, it has nothing to be shown before).
  int32_t Push(FrameStore* store);
  // Queues a reference as the held one while nothing waits: the reference
  // before it was shown already (the stores were renewed under both), so
  // the B pictures decoded next are shown before it. Push when anything
  // waits; E_POINTER for a null store.
  int32_t Hold(FrameStore* store);
  // The next picture in display order, or null; its `next` names the one
  // after it.
  FrameStore* Pop();
  // The same among the queued pictures only: the held reference stays held
  // (null when nothing but it waits).
  FrameStore* PopQueued();
  // Queued pictures plus a held reference.
  int Pending();
  int Ready() const { return ready_; }
  int Count() const { return count_; }
  int References() const { return references_; }
  bool Holding() const { return held_ != nullptr; }
  // Gives the waiting reference decoded from the VOP time `vopTime` (held
  // or queued) the time record and not-shown flag of the sample that holds
  // the place where it is shown; nothing when no such reference waits.
  void RetimeReference(int64_t vopTime, const PictureTimeRecord& time, bool notShown);
  // Whether `store` waits in the queue (held or queued).
  bool Holds(const FrameStore* store) const;
  void Reset();

  // When set, a B picture takes the held reference's times whenever its own
  // time is later, not only when the two lie within 100 units.
  bool exchangeAnyLaterB = false;

 private:
  void AppendHeld();
  static bool IsReference(const FrameStore& s) { return s.picture.codingType != 2; }

  std::array<FrameStore*, kCapacity> entries_{};
  int count_ = 0, ready_ = 0, references_ = 0;
  FrameStore* held_ = nullptr;
  PictureTimeRecord heldTime_{};
  bool heldNotShown_ = false;
  bool heldPreroll_ = false;  // the held time's sample was marked preroll
  bool adjusted_ = false;
  // Since the last reset: a picture to show was queued; a B picture came
  // stamped before its held reference.
  bool shownQueued_ = false;
  bool displayOrder_ = false;
};

}  // namespace mpeg4dec
