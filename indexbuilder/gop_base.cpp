#include "indexbuilder/gop_base.h"

void GOPBase::AddPicture(std::unique_ptr<PictureBase> picture) {
  int32_t n = picture->GetNumber();
  if (byNumber_.count(n)) {
    // The next number above the window that no picture holds: a number the
    // window fell behind may already sit right above its maximum.
    n = maxNumber_ + 1;
    while (byNumber_.count(n)) ++n;
  }
  if (pictures_.empty()) {
    minNumber_ = maxNumber_ = n;
  } else if (n < minNumber_) {
    minNumber_ = minNumber_ - n >= kWindowStep ? minNumber_ - kWindowStep : n;
  } else if (n > maxNumber_) {
    maxNumber_ = n - maxNumber_ >= kWindowStep ? maxNumber_ + kWindowStep : n;
  }
  byNumber_.emplace(n, picture.get());
  pictures_.push_back(std::move(picture));
}

PictureBase* GOPBase::FindByNumber(int32_t number) const {
  auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : it->second;
}

PictureBase* GOPBase::LastInDisplayOrder() const {
  PictureBase* last = nullptr;
  for (const auto& picture : pictures_)
    if (!last || picture->GetNumber() >= last->GetNumber()) last = picture.get();
  return last;
}

int64_t GOPBase::ComputeTimes(int32_t start, int64_t t0) {
  auto first = byNumber_.lower_bound(start);
  if (first == byNumber_.end()) first = byNumber_.begin();
  int64_t t = t0;
  for (auto it = first; it != byNumber_.end(); ++it) {
    it->second->displayTime = t;
    t += it->second->duration;
  }
  int64_t back = t0;
  for (auto it = first; it != byNumber_.begin();) {
    --it;
    back -= it->second->duration;
    it->second->displayTime = back;
  }
  return t;
}

void GOPBase::AssignDisplayIndexes() {
  int32_t rank = 0;
  for (auto& [number, picture] : byNumber_) picture->displayIndex = rank++;
}

void GOPBase::Clear() {
  byNumber_.clear();
  pictures_.clear();
  minNumber_ = maxNumber_ = 0;
}
