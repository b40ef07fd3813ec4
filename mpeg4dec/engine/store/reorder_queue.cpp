#include "mpeg4dec/engine/store/reorder_queue.h"

#include <algorithm>
#include <cstdlib>

namespace mpeg4dec {

namespace {
// Times of one sample this close (100-ns units) belong to the same instant.
constexpr int64_t kSameTime = 100;
}  // namespace

int64_t StartTime(const PictureTimeRecord& t) { return JoinTime(t.startLow, t.startHigh); }
int64_t StopTime(const PictureTimeRecord& t) { return JoinTime(t.stopLow, t.stopHigh); }
void SetTimes(PictureTimeRecord& t, int64_t start, int64_t stop) {
  SplitTime(start, t.startLow, t.startHigh);
  SplitTime(stop, t.stopLow, t.stopHigh);
}

void ReorderQueue::Reset() {
  entries_.fill(nullptr);
  count_ = ready_ = references_ = 0;
  held_ = nullptr;
  heldTime_ = PictureTimeRecord{};
  heldNotShown_ = heldPreroll_ = adjusted_ = shownQueued_ = displayOrder_ = false;
}

void ReorderQueue::AppendHeld() {
  if (!held_) return;
  if (adjusted_) {
    held_->picture.time = heldTime_;
    held_->picture.negativeTime = heldNotShown_;
    held_->picture.prerollSample = heldPreroll_;
    adjusted_ = false;
  }
  if (count_ < kCapacity) entries_[count_++] = held_;
  else --references_;  // no room: the held picture is lost for display
  held_ = nullptr;
}

int32_t ReorderQueue::Push(FrameStore* store) {
  if (!store || count_ >= kCapacity) return kEnginePointerError;
  DecodedPicture& p = store->picture;
  if (count_ == 0 && !held_) {
    if (IsReference(*store)) {
      if (adjusted_ && held_) {
        p.time = heldTime_;
        p.negativeTime = heldNotShown_;
      }
      ++references_;
    }
    adjusted_ = false;
    entries_[count_++] = store;
  } else if (IsReference(*store)) {
    AppendHeld();
    held_ = store;
    heldTime_ = p.time;
    heldNotShown_ = p.negativeTime;
    heldPreroll_ = p.prerollSample;
    ++references_;
  } else {
    if (!held_) return 1;
    // A B-VOP packed into the held reference's sample shares its time but is
    // shown first: the reference moves on by its duration, also at a seek's
    // target (time 0), as in full play. Pictures of samples of their own
    // keep their times, even at one instant: they are shown at those.
    const int64_t s = StartTime(heldTime_), b = StartTime(p.time);
    const bool close = std::llabs(s - b) < kSameTime && held_->picture.sampleOffset == p.sampleOffset;
    // A B picture stamped clearly before its held reference: the samples
    // carry times in display order.
    if (p.time.valid && heldTime_.valid && b < s - kSameTime) displayOrder_ = true;
    if ((exchangeAnyLaterB && p.time.valid && s < b) || close) {
      adjusted_ = true;
      if (close && s >= 0 && b >= 0) {
        const int64_t duration = StopTime(heldTime_) - StartTime(heldTime_);
        SetTimes(p.time, b + duration, StopTime(p.time) + duration);
      }
      std::swap(p.time, heldTime_);
      const bool notShown = p.negativeTime;
      p.negativeTime = heldNotShown_;
      heldNotShown_ = notShown;
      std::swap(p.prerollSample, heldPreroll_);
    }
    // A reference whose sample lies before the start of a pass (times in
    // decoding order: a packed bitstream seeked into) is still shown after
    // the B pictures decoded after it: once one of them is shown, so is
    // the reference, right after it. With times in display order, or once
    // pictures were shown, a reference stamped before the start lies past
    // the end (a B picture shown ahead of it needs it): a reference only.
    // So is one whose sample was marked preroll: the source tells that no
    // later picture brings it to display (an MP4 picture past its edit's
    // end, or any sample of a source whose times are in display order).
    if (heldNotShown_ && !heldPreroll_ && !p.negativeTime && p.time.valid && !displayOrder_ && !shownQueued_) {
      const int64_t duration = StopTime(heldTime_) - StartTime(heldTime_);
      SetTimes(heldTime_, StartTime(p.time) + duration, StopTime(p.time) + duration);
      heldTime_.valid = 1;
      heldNotShown_ = false;
      adjusted_ = true;
    }
    entries_[count_++] = store;
  }
  if (!p.negativeTime) shownQueued_ = true;
  ready_ = std::max(count_ - 1, 0);
  return 0;
}

int32_t ReorderQueue::Hold(FrameStore* store) {
  if (!store) return kEnginePointerError;
  if (Pending() > 0 || !IsReference(*store)) return Push(store);
  held_ = store;
  heldTime_ = store->picture.time;
  heldNotShown_ = store->picture.negativeTime;
  heldPreroll_ = store->picture.prerollSample;
  if (!heldNotShown_) shownQueued_ = true;
  ++references_;
  return 0;
}

FrameStore* ReorderQueue::Pop() {
  if (count_ <= 1) AppendHeld();
  return PopQueued();
}

FrameStore* ReorderQueue::PopQueued() {
  if (count_ <= 0) return nullptr;
  FrameStore* first = entries_[0];
  first->next = count_ > 1 ? entries_[1] : nullptr;
  std::copy(entries_.begin() + 1, entries_.begin() + count_, entries_.begin());
  entries_[--count_] = nullptr;
  if (IsReference(*first)) --references_;
  ready_ = std::max(count_ - 1, 0);
  return first;
}

void ReorderQueue::RetimeReference(int64_t vopTime, const PictureTimeRecord& time, bool notShown) {
  if (held_) {
    if (held_->picture.vopTime100ns != vopTime) return;
    heldTime_ = time;
    heldNotShown_ = notShown;
    adjusted_ = true;
    return;
  }
  for (int i = count_ - 1; i >= 0; --i) {
    DecodedPicture& p = entries_[static_cast<size_t>(i)]->picture;
    if (!IsReference(*entries_[static_cast<size_t>(i)])) continue;
    if (p.vopTime100ns == vopTime) {
      p.time = time;
      p.negativeTime = notShown;
    }
    return;
  }
}

bool ReorderQueue::Holds(const FrameStore* store) const {
  if (store == held_) return store != nullptr;
  return std::find(entries_.begin(), entries_.begin() + count_, store) != entries_.begin() + count_;
}

int ReorderQueue::Pending() {
  if (count_ < 0 || count_ > kCapacity) count_ = 0;
  return count_ + (held_ ? 1 : 0);
}

}  // namespace mpeg4dec
