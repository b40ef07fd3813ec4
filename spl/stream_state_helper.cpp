/*
 * Keeps a stream's listeners and calls those that hear its current state. A listener is asked
 * once, at registration, what it hears; the answers go into masks and counts that let a caller
 * skip the walk. Removal during a walk only empties the entry.
 */
#include "spl/stream_state_helper.h"

#include <algorithm>

namespace SPL {

void StreamStateHelper::AddListener(BaseNotify* listener) { AddListenerExcept(listener, 0); }

void StreamStateHelper::AddListenerExcept(BaseNotify* listener, uint64_t toldDirectly) {
  if (!listener) return;
  auto same = [listener](const Entry& e) { return e.listener == listener; };
  if (std::find_if(listeners_.begin(), listeners_.end(), same) != listeners_.end()) return;
  const bool hears = listener->HearsPayload();
  const bool hearsPackets = listener->HearsPackets();
  const uint64_t all = listener->StatesHeard(*this);
  // A listener hearing 0b0110 with toldDirectly 0b0010 gets 0b0100 through the walk and 0b0010 as
  // told.
  const uint64_t states = all & ~toldDirectly;
  listeners_.push_back({listener, states, all & toldDirectly, hears, hearsPackets});
  heardStates_ |= states;
  toldStates_ |= all & toldDirectly;
  if (hears) ++payloadListeners_;
  if (hearsPackets) ++packetListeners_;
}

void StreamStateHelper::RemoveListener(BaseNotify* listener) {
  if (!listener) return;
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [listener](const Entry& e) { return e.listener == listener; });
  if (it == listeners_.end()) return;
  if (it->hearsPayload) --payloadListeners_;
  if (it->hearsPackets) --packetListeners_;
  if (walking_ > 0) {
    *it = Entry{nullptr, 0, 0, false, false};
    holes_ = true;
  } else {
    listeners_.erase(it);
  }
  // Rebuilt from the entries left, since another listener may share the removed one's bits.
  heardStates_ = 0;
  toldStates_ = 0;
  for (const Entry& e : listeners_) {
    heardStates_ |= e.states;
    toldStates_ |= e.told;
  }
}

void StreamStateHelper::NotifyListeners() {
  ++walking_;
  // Size and entry are read anew each turn, as a Notify may append and move the vector's storage.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    if (BaseNotify* listener = listeners_[i].listener; listener && Hears(listeners_[i], state_)) listener->Notify(this);
  }
  // Only the outermost walk compacts; doing so in a nested one would shift entries under the outer
  // index.
  if (--walking_ == 0 && holes_) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const Entry& e) { return !e.listener; }),
                     listeners_.end());
    holes_ = false;
  }
}

}  // namespace SPL
