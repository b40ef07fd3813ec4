#pragma once
// A StreamStateHelper whose state values are one enumeration of a format.

#include "spl/stream_state_helper.h"

namespace SPL {

template <class E>
class StreamState : public StreamStateHelper {
 public:
  E GetStateValue() const { return static_cast<E>(GetState()); }

 protected:
  // Sets the state and event and calls every listener that hears the
  // state through Notify.
  void Announce(E state, BaseEvent* event) {
    SetState(static_cast<int32_t>(state), event);
    if (WalkHearsState(static_cast<int32_t>(state))) NotifyListeners();
  }
  // The same for a payload piece: the listeners are called only when one
  // of them hears payload.
  void AnnouncePayloadPiece(E state, BaseEvent* event) {
    SetState(static_cast<int32_t>(state), event);
    if (HasPayloadListeners()) NotifyListeners();
  }
  // The same for a multiplex's packet: only when a listener hears packets.
  void AnnouncePacket(E state, BaseEvent* event) {
    SetState(static_cast<int32_t>(state), event);
    if (HasPacketListeners()) NotifyListeners();
  }
};

}  // namespace SPL
