#pragma once
// What every listener on the index builder's container processors does
// first: a unit without an event is a container's announcement (a new
// elementary stream of a program, system or PVA stream, or a new PID of a
// transport stream, whose program stream is then listened to as well);
// a transport packet, the most frequent unit by far, comes by the transport
// stream's direct call (a packet sink), not through Notify; anything else
// goes on with its state, event and tag.

#include <cstdint>

#include "spl/ts/ts_packet_sink.h"

namespace SPL {
class BaseEvent;
class BaseStream;
class StreamStateHelper;
}  // namespace SPL
namespace SPL_TS {
class TSStreamPID;
}  // namespace SPL_TS

namespace SPL_INDEX {

// OnTsPacket (a transport packet of any PID the stream reads, at its file
// offset) stays for the listener to say.
class ContainerListener : public SPL_TS::TSPacketSink {
 public:
  void Notify(SPL::StreamStateHelper* source) final;

 protected:
  // A program, system or PVA stream announced a new elementary stream.
  virtual void OnNewStream(SPL::BaseStream* child) = 0;
  // A transport stream announced a PID's stream.
  virtual void OnNewPid(SPL_TS::TSStreamPID& pid);
  // Any other unit; event is never null.
  virtual void OnUnit(SPL::StreamStateHelper* source, int32_t state, SPL::BaseEvent* event, const void* tag) = 0;

 private:
  void OnStructural(SPL::StreamStateHelper* source, int32_t state);
};

}  // namespace SPL_INDEX
