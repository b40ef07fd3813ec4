/*
 * Demultiplexes a transport stream held in memory and returns the payload pieces of one PID. A
 * listener attaches itself step by step, from the transport stream to the PID's program stream and
 * on to the stream announced there. The input is fed twice through the same processor with a reset
 * between, and only the pieces of the second pass are returned.
 */
#include "spl/tests/ts_payloads.h"

#include <memory>

#include "spl/base_notify.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_stream_pid.h"

namespace spl_test {

namespace {

// Follows the new streams of one PID down to its final stream and keeps the
// payload pieces that stream announces.
class PidPayload : public SPL::BaseNotify {
 public:
  explicit PidPayload(uint16_t pid) : pid_(pid) {}

  void Notify(SPL::StreamStateHelper* source) override {
    if (auto* transport = dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
      if (transport->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return;
      auto* stream = dynamic_cast<SPL_TS::TSStreamPID*>(transport->GetNewPIDStream());
      // The PID is filtered only here, since the listener never joins another PID's program
      // stream.
      if (stream && stream->GetPID() == pid_) stream->GetProgramStream().AddListener(this);
      return;
    }
    if (auto* program = dynamic_cast<SPL_PS::PSProgramStream*>(source)) {
      if (program->GetStateValue() != SPL_PS::ProgramStream_NewStream) return;
      if (auto* state = dynamic_cast<SPL::StreamStateHelper*>(program->GetNewStream())) state->AddListener(this);
      return;
    }
    const SPL::BaseEvent* event = source->GetEvent();
    if (source->GetState() == SPL_PS::PESStream_Header) {
      // Stays set until the next piece that is not empty, so only the first piece after a header
      // is marked as a start.
      packetStart_ = true;
    } else if (source->GetState() == SPL_PS::PESStream_Payload && event && event->GetSize() > 0) {
      pieces.push_back({event->GetOffset(), {event->GetData(), event->GetData() + event->GetSize()}, packetStart_});
      packetStart_ = false;
    }
  }

  std::vector<PayloadPiece> pieces;

 private:
  uint16_t pid_;
  bool packetStart_ = false;
};

}  // namespace

std::vector<PayloadPiece> TsDemuxedPayload(const std::vector<uint8_t>& ts, uint16_t pid, uint32_t packetSize) {
  auto processor = std::make_unique<TSProcessor>();
  processor->GetConsumer().SetPacketSize(static_cast<uint8_t>(packetSize));
  processor->GetParser().SetPacketSize(static_cast<uint8_t>(packetSize));
  PidPayload payload(pid);
  processor->GetStream().AddListener(&payload);
  Feed(*processor, ts.data(), ts.size());
  processor->GetStream().ResetDetection();
  processor->Reset();
  payload.pieces.clear();
  Feed(*processor, ts.data(), ts.size());
  // A member is not moved implicitly on return, so without std::move the pieces would be copied.
  return std::move(payload.pieces);
}

}  // namespace spl_test
