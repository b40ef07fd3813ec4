#pragma once
// The listener interface: called for every announcement of a stream the
// listener is registered with.

#include <cstdint>

namespace SPL {

class StreamStateHelper;

// Every state, as StatesHeard gives it.
inline constexpr uint64_t kAllStates = ~uint64_t{0};
// The bit of a state in StatesHeard's mask; states outside 0..63 have none
// and are always heard.
constexpr uint64_t StateBit(int32_t state) { return state >= 0 && state < 64 ? uint64_t{1} << state : 0; }

class BaseNotify {
 public:
  virtual ~BaseNotify() = default;
  // source->GetState() tells what was announced; source->GetEvent() carries
  // the unit (null for structural announcements). Valid only during the call.
  virtual void Notify(StreamStateHelper* source) = 0;
  // False for a listener that reads headers only: a packet stream whose
  // listeners all say so announces its payload pieces (one per transport
  // packet) without calling them. Asked once, when the listener is added.
  virtual bool HearsPayload() const { return true; }
  // False for a listener that takes a multiplex's packets by a direct call
  // (a transport stream's packet sink): a stream whose listeners all say
  // so announces each packet without calling them. Asked once, when the
  // listener is added.
  virtual bool HearsPackets() const { return true; }
  // The states of source this listener is called for (StateBit of each):
  // a listener that passes over every announcement of some state of a
  // stream says so here, and the stream announces those without calling
  // it. Asked once, when the listener is added to source.
  virtual uint64_t StatesHeard(const StreamStateHelper& source) const {
    (void)source;
    return kAllStates;
  }
};

}  // namespace SPL
