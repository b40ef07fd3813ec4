#pragma once
// The PES layer of one transport-stream PID: a program-stream container
// that receives the PID's PES packets from its PID stream (TSStreamPID) and
// treats them as a program stream's. Every PES packet of the PID meets the
// same child, whatever its stream_id, and the child's detector is hinted by
// the PMT's stream_type and descriptors.
//
// So the route a PES packet takes holds for the next ones while no child is
// made, converted or released and the one it took stays current: they go to
// that child straight, without the route's id and lookups.

#include <cstdint>

#include "spl/ps/ps_program_stream.h"
#include "spl/stream_id.h"

namespace SPL_TS {

// The codec hint of a PES stream of a PID (E_ESKind): from its stream_id,
// then from the PMT's stream_type, then from the PMT's descriptors (kind,
// when not 0).
int32_t PESKindHint(uint8_t streamId, uint8_t streamType, int32_t kind);

class TSProgramStream : public SPL_PS::PSProgramStream {
 public:
  // The PID stream's identity (program, PID, transport flag), its PMT
  // stream_type and the hint its descriptors give.
  void SetStreamID(const SPL::StreamID& id, uint8_t streamType, int32_t kind) {
    id_ = id;
    streamType_ = streamType;
    kind_ = kind;
    routed_ = nullptr;
  }
  const SPL::StreamID& GetPIDStreamID() const { return id_; }
  uint8_t GetStreamType() const { return streamType_; }
  int32_t GetKind() const { return kind_; }
  uint32_t GetPID() const override { return id_.pid; }

  // Announces the packet and hands it to the final child the last one was
  // routed to while that route holds (see above); routes it otherwise.
  bool OnPesPacket(SPL::BaseEventParser<SPL_PS::PSPesPacket>* event, SPL::EventResult* result) override {
    Announce(SPL_PS::ProgramStream_PesPacket, event);
    // The pointer is only compared until the count shows it still a child.
    if (!routed_ || routedAt_ != Changes() || routed_ != GetNewStream()) return RouteAndRemember(event, result);
    result->remaining = 0;
    result->tap = nullptr;
    routed_->OnPesPacket(event, result);
    TapIfAsked(routed_, result);
    return true;
  }
  // Off, every packet is routed: the path the straight one is checked
  // against.
  void SetStraightHandOff(bool on) {
    straight_ = on;
    routed_ = nullptr;
  }

 protected:
  // Program, PID and the transport flag from the PID stream; stream id and
  // sub-stream id stay as they came.
  void NormaliseStreamID(SPL::StreamID& id) const override;
  Detector* CreateStream(const SPL::StreamID& id) override;

 private:
  // Routes the packet and remembers where it went.
  [[gnu::noinline]] bool RouteAndRemember(SPL::BaseEventParser<SPL_PS::PSPesPacket>* event, SPL::EventResult* result);

  SPL::StreamID id_;
  uint8_t streamType_ = 0;
  int32_t kind_ = 0;
  // The final child the last packet was routed to (null: none) and the
  // count of the maps' changes before its hand-off.
  SPL_PS::PSPESStream* routed_ = nullptr;
  uint64_t routedAt_ = 0;
  bool straight_ = true;
};

}  // namespace SPL_TS
