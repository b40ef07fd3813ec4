#pragma once
// A stream's announcement: the state value and event of what it has just
// seen, and the listeners called at once with them.

#include <cstdint>
#include <vector>

#include "spl/base_event.h"
#include "spl/base_notify.h"

namespace SPL {

class StreamStateHelper {
 public:
  StreamStateHelper() = default;
  virtual ~StreamStateHelper() = default;
  StreamStateHelper(const StreamStateHelper&) = delete;
  StreamStateHelper& operator=(const StreamStateHelper&) = delete;

  // Appends a listener that is not yet registered. One added during a
  // notification is called later in the same notification.
  virtual void AddListener(BaseNotify* listener);
  // A listener removed during a notification before its turn is not called.
  virtual void RemoveListener(BaseNotify* listener);

  // Calls every listener that hears the current state, in order of
  // registration.
  void NotifyListeners();
  // Whether a listener registered now hears the state (through Notify or
  // told directly).
  bool HearsState(int32_t state) const {
    return state < 0 || state >= 64 || ((heardStates_ | toldStates_) >> state & 1) != 0;
  }
  // The unit of the current announcement (null for structural ones).
  BaseEvent* GetEvent() const { return event_; }
  int32_t GetState() const { return state_; }
  // Whether a listener registered now hears payload pieces.
  bool HasPayloadListeners() const { return payloadListeners_ > 0; }
  // Whether a listener registered now hears packets through Notify.
  bool HasPacketListeners() const { return packetListeners_ > 0; }

 protected:
  // AddListener for a listener that the stream tells of the given states
  // by another way (a direct call): the walk passes it over for them.
  void AddListenerExcept(BaseNotify* listener, uint64_t toldDirectly);
  // Whether a listener hears the state through Notify.
  bool WalkHearsState(int32_t state) const {
    return state < 0 || state >= 64 || (heardStates_ >> state & 1) != 0;
  }
  void SetState(int32_t state, BaseEvent* event) {
    state_ = state;
    event_ = event;
  }

 private:
  // Removed entries become null while a notification walks the list, so no
  // listener is skipped; the list is compacted when the walk ends.
  struct Entry {
    BaseNotify* listener;
    uint64_t states;  // StatesHeard, but for those told directly
    uint64_t told;    // StatesHeard told directly
    bool hearsPayload;
    bool hearsPackets;
  };
  static bool Hears(const Entry& e, int32_t state) {
    return state < 0 || state >= 64 || (e.states >> state & 1) != 0;
  }
  std::vector<Entry> listeners_;
  int32_t payloadListeners_ = 0;
  int32_t packetListeners_ = 0;
  uint64_t heardStates_ = 0;  // the union of the listeners' states
  uint64_t toldStates_ = 0;   // and of those they are told directly
  BaseEvent* event_ = nullptr;
  int32_t state_ = -1;
  int32_t walking_ = 0;
  bool holes_ = false;
};

}  // namespace SPL
