#pragma once
// The listener interface: called for every announcement of a stream the
// listener is registered with.

namespace SPL {

class StreamStateHelper;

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
};

}  // namespace SPL
