#pragma once
// What every listener on the index builder's container processors does
// first: a unit without an event is a container's announcement (a new
// elementary stream of a program, system or PVA stream, or a new PID of a
// transport stream, whose program stream is then listened to as well);
// a transport packet header, the most frequent unit by far, is told by its
// header tag alone; anything else goes on with its state, event and tag.

#include <cstdint>

#include "spl/base_notify.h"

namespace SPL {
class BaseEvent;
class BaseStream;
class StreamStateHelper;
}  // namespace SPL
namespace SPL_TS {
class TSPacketHdr;
class TSStreamPID;
}  // namespace SPL_TS

namespace SPL_INDEX {

class ContainerListener : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) final;

  // A transport packet (of any PID) at its file offset.
  virtual void OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) = 0;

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
