#include "spl/stream_state_helper.h"

#include <algorithm>

namespace SPL {

void StreamStateHelper::AddListener(BaseNotify* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void StreamStateHelper::RemoveListener(BaseNotify* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end() || !listener) return;
  if (walking_ > 0) {
    *it = nullptr;
    holes_ = true;
  } else {
    listeners_.erase(it);
  }
}

void StreamStateHelper::NotifyListeners() {
  ++walking_;
  for (size_t i = 0; i < listeners_.size(); ++i) {
    if (BaseNotify* listener = listeners_[i]) listener->Notify(this);
  }
  if (--walking_ == 0 && holes_) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
    holes_ = false;
  }
}

}  // namespace SPL
