#include "indexbuilder/gop_base.h"

#include <algorithm>

namespace {

template <class Numbered>
bool NumberedBelow(const Numbered& numbered, int32_t number) {
  return numbered.number < number;
}

}  // namespace

std::vector<GOPBase::Numbered>::iterator GOPBase::LowerBound(int32_t number) {
  return std::lower_bound(byNumber_.begin(), byNumber_.end(), number, NumberedBelow<Numbered>);
}

std::vector<GOPBase::Numbered>::iterator GOPBase::LowerBoundNearEnd(int32_t number) {
  // Pictures mostly come near display order: the place is mostly the end or
  // a step or two before it (B pictures), found without a search; a search
  // over the rest takes a place further back.
  constexpr int kStepsBack = 4;
  auto at = byNumber_.end();
  for (int step = 0; step < kStepsBack; ++step) {
    if (at == byNumber_.begin() || (at - 1)->number < number) return at;
    --at;
  }
  return std::lower_bound(byNumber_.begin(), at, number, NumberedBelow<Numbered>);
}

bool GOPBase::HoldsNumber(int32_t number) {
  auto it = LowerBound(number);
  return it != byNumber_.end() && it->number == number;
}

// Flattened: it runs for every picture, its searches and the insert mostly
// a step or two each, where a call costs as much as the step.
[[gnu::flatten]] void GOPBase::AddPicture(std::unique_ptr<PictureBase> picture) {
  const int32_t own = picture->GetNumber();
  int32_t n = own;
  auto at = LowerBoundNearEnd(n);
  if (at != byNumber_.end() && at->number == n) {
    // The next number above the window that no picture holds: a number the
    // window fell behind may already sit right above its maximum.
    n = maxNumber_ + 1;
    while (HoldsNumber(n)) ++n;
    at = LowerBound(n);
  }
  if (pictures_.empty()) {
    minNumber_ = maxNumber_ = n;
  } else if (n < minNumber_) {
    minNumber_ = minNumber_ - n >= kWindowStep ? minNumber_ - kWindowStep : n;
  } else if (n > maxNumber_) {
    maxNumber_ = n - maxNumber_ >= kWindowStep ? maxNumber_ + kWindowStep : n;
  }
  byNumber_.insert(at, Numbered{n, picture.get()});
  pictures_.push_back(std::move(picture));
  if (!lastShown_ || own >= lastShownNumber_) {
    lastShown_ = pictures_.back().get();
    lastShownNumber_ = own;
  }
}

PictureBase* GOPBase::FindByNumber(int32_t number) const {
  auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), number, NumberedBelow<Numbered>);
  return it != byNumber_.end() && it->number == number ? it->picture : nullptr;
}

bool GOPBase::MoveLater(PictureBase* picture, int32_t number) {
  if (number > maxNumber_ + kWindowStep || HoldsNumber(number)) return false;
  auto it = std::find_if(byNumber_.begin(), byNumber_.end(), [&](const Numbered& n) { return n.picture == picture; });
  if (it == byNumber_.end() || it->number >= number) return false;
  byNumber_.erase(it);
  byNumber_.insert(LowerBound(number), Numbered{number, picture});
  maxNumber_ = std::max(maxNumber_, number);
  if (number >= lastShownNumber_) {
    lastShown_ = picture;
    lastShownNumber_ = number;
  }
  return true;
}

RunningTime GOPBase::ComputeTimes(int32_t start, RunningTime t0, StampTimes* stamps) {
  auto first = LowerBound(start);
  if (first == byNumber_.end()) first = byNumber_.begin();
  if (stamps && stamps->Following() && !StampsInDisplayOrder(first)) stamps->StopFollowing();
  RunningTime t = t0;
  for (auto it = first; it != byNumber_.end(); ++it) {
    PictureBase& picture = *it->picture;
    if (stamps) {
      const int64_t running = t.Whole();
      const int64_t placed = stamps->Place(picture, running);
      if (placed != running) t = placed;
    }
    picture.exactDisplayTime = t;
    picture.displayTime = t.Whole();
    t.Add(picture.duration);
  }
  RunningTime back = t0;
  for (auto it = first; it != byNumber_.begin();) {
    --it;
    back.Subtract(it->picture->duration);
    it->picture->exactDisplayTime = back;
    it->picture->displayTime = back.Whole();
  }
  return t;
}

bool GOPBase::StampsInDisplayOrder(std::vector<Numbered>::iterator first) const {
  int64_t last = kMissingTime;
  for (auto it = first; it != byNumber_.end(); ++it) {
    const int64_t stamp = it->picture->presentationTime;
    if (stamp == kMissingTime) continue;
    if (last != kMissingTime && StampTimes::RunsBackwards(last, stamp)) return false;
    last = stamp;
  }
  return true;
}

void GOPBase::AssignDisplayIndexes() {
  int32_t rank = 0;
  for (Numbered& numbered : byNumber_) numbered.picture->displayIndex = rank++;
}

void GOPBase::Clear() {
  byNumber_.clear();
  for (auto& picture : pictures_) spare_.push_back(std::move(picture));
  pictures_.clear();
  lastShown_ = nullptr;
  minNumber_ = maxNumber_ = 0;
}
