#pragma once
// The stream of one elementary-stream PID of a transport stream. The
// transport stream hands it the payload of each of the PID's packets;
// TSStreamPID reassembles the PES packets from them and gives them to its
// own program-stream container (TSProgramStream), which detects and parses
// the elementary stream inside.
//
// A listener that wants the PES level listens to GetProgramStream(): it
// announces each PES header (ProgramStream_PesPacket) and, on
// ProgramStream_NewStream, the final stream of the detected format.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_relation.h"
#include "spl/event_result.h"
#include "spl/pes/detection_rules.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/stream_id.h"
#include "spl/ts/ts_program_stream.h"

namespace SPL_TS {

class TSStreamPIDBase {
 public:
  TSStreamPIDBase(uint16_t pid, uint16_t programNumber, int32_t streamType, int32_t kind)
      : pid_(pid), programNumber_(programNumber), streamType_(streamType), kind_(kind) {}
  virtual ~TSStreamPIDBase() = default;

  // The payload of a packet that continues a PES packet; discontinuity: the
  // continuity counter jumped before it.
  virtual bool OnPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) = 0;
  // The payload of a packet whose payload_unit_start_indicator is set.
  virtual bool OnPayloadStart(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) = 0;
  // Whether the format of the PID's PES payload is known (any: as the
  // containers' IsDetected).
  virtual bool IsDetected(bool any) = 0;
  virtual void ResetDetection() = 0;
  // Program and PID from id, and the PMT's stream_type and descriptor kind.
  virtual void SetStreamID(const SPL::StreamID& id, int32_t streamType, int32_t kind) {
    pid_ = static_cast<uint16_t>(id.pid);
    programNumber_ = static_cast<uint16_t>(id.program);
    streamType_ = streamType;
    kind_ = kind;
  }
  // Whether TakesQuietRun may say yes at all (a PID stream whose payloads
  // take the PES container's path, as the transport stream makes them; a
  // stream may change it as its state goes): asked before every usual
  // packet, without a call.
  bool MayTakeQuietRuns() const { return quietRuns_; }
  void SetMayTakeQuietRuns(bool may) { quietRuns_ = may; }
  // A run of quiet payloads: payloads of size bytes that continue the open
  // PES packet in order from offset on, none of which holds a unit of its
  // stream (see PacketStream::TakesQuietRun; firstByte is the run's first
  // byte). Whether OnPayload would take each of them so; nothing changes.
  // A run's last payload may be shorter (its packet stuffs): asked again,
  // with its own offset and size and the run's first byte. TakeQuietRun is
  // then OnPayload of the last of them, which leaves what OnPayload of each
  // in turn would.
  virtual bool TakesQuietRun(int64_t offset, uint32_t size, uint8_t firstByte) {
    (void)offset, (void)size, (void)firstByte;
    return false;
  }
  virtual void TakeQuietRun(int64_t offset, const uint8_t* data, uint32_t size) {
    (void)offset, (void)data, (void)size;
  }
  // Whether its runs are counted runs instead (a stream whose payloads may
  // go on inside a unit of given length, which it only counts): asked with
  // MayTakeQuietRuns, without a call.
  bool CountsQuietRuns() const { return countedRuns_; }
  void SetCountsQuietRuns(bool counts) { countedRuns_ = counts; }
  // A counted run: payloads that continue the open PES packet in order
  // from offset on, whatever their bytes. How many of their bytes OnPayload
  // would only count (0: none); nothing changes. TakeCountedRun is then
  // OnPayload of each of count payloads of size bytes, the last at offset.
  virtual uint32_t CountableBytes(int64_t offset) {
    (void)offset;
    return 0;
  }
  virtual void TakeCountedRun(int64_t offset, const uint8_t* data, uint32_t size, uint32_t count) {
    (void)offset, (void)data, (void)size, (void)count;
  }
  // Forgets the partly seen PES packet (the input moves elsewhere).
  virtual void Reset() = 0;
  // End of input.
  virtual void Flush() {}

  uint16_t GetPID() const { return pid_; }
  uint16_t GetProgramNumber() const { return programNumber_; }
  int32_t GetStreamType() const { return streamType_; }
  // The E_ESKind the PMT's descriptors give (0: none).
  int32_t GetKind() const { return kind_; }

 private:
  uint16_t pid_;
  uint16_t programNumber_;
  int32_t streamType_;
  int32_t kind_;
  bool quietRuns_ = false;
  bool countedRuns_ = false;
};

class TSStreamPID : public SPL::BaseRelation, public TSStreamPIDBase {
 public:
  // The longest PES header (9 + 255 bytes) and the private stream's
  // sub_stream_id after it.
  static constexpr uint32_t kMaxHeaderBytes = 9 + 255 + 1;
  // A header is told from other bytes once its start code and stream_id
  // are there.
  static constexpr uint32_t kStartCodeBytes = 4;

  TSStreamPID(uint16_t pid, uint16_t programNumber, int32_t streamType, int32_t kind);
  ~TSStreamPID() override;

  // A PES packet starts: its header is parsed from this payload, or
  // collected from this and the next payloads when it continues there. A
  // header that does not parse loses the PES packet.
  bool OnPayloadStart(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) override;
  bool OnPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) override;
  bool TakesQuietRun(int64_t offset, uint32_t size, uint8_t firstByte) override {
    const SPL_PS::PSPESStream* tap = program_.GetTap();
    return open_ && !collecting_ && tap && tap->TakesQuietRun(offset, size, firstByte);
  }
  void TakeQuietRun(int64_t offset, const uint8_t* data, uint32_t size) override {
    SPL_PS::PSPESStream* tap = program_.GetTap();
    if (!tap) return;
    result_.consumed = 0;
    tap->TakeQuietRun(offset, data, size, &result_);
    open_ = result_.remaining != 0;
  }
  bool IsDetected(bool any) override { return program_.IsDetected(any); }
  void ResetDetection() override { program_.ResetDetection(); }
  // The payload collected for detection is forgotten: the PID is read
  // again from an earlier point.
  void RestartDetection() { program_.RestartDetection(); }
  void SetStreamID(const SPL::StreamID& id, int32_t streamType, int32_t kind) override;
  void Reset() override;
  void Flush() override { program_.Flush(); }

  // Detecting children made from now on convert themselves once their
  // format is known (a PID stream made after the pre-scan).
  void SetLateDetection(bool late) { program_.SetLateDetection(late); }
  // How the PES layer reads this PID: the detection rules of its children
  // and whether PES headers need sound fields (PSPesPacket::Parse).
  void SetPESRules(const SPL::DetectionRules& rules, bool checkHeaderFields) {
    program_.SetDetectionRules(rules);
    checkFields_ = checkHeaderFields;
  }
  TSProgramStream& GetProgramStream() { return program_; }
  const SPL::StreamID& GetStreamID() const { return program_.GetPIDStreamID(); }

 protected:
  // Whether the payloads that follow continue an open PES packet whose
  // pieces go to child: a PID stream that hands that child its usual pieces
  // itself asks this first, and ends the packet when the child expects no
  // more.
  bool IsOpenTo(const SPL_PS::PSPESStream* child) const { return open_ && program_.GetTap() == child; }
  void EndPacket() { open_ = false; }

 private:
  // Hands a parsed PES header (size bytes at data, the header and the
  // payload that follows it in the same packet) to the container.
  void Start(int64_t offset, const uint8_t* data, uint32_t size, bool first);
  // Adds a payload to the header being collected; hands it over once it
  // parses.
  void Collect(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity);

  TSProgramStream program_;
  SPL_PS::PSPesPacket header_;
  SPL::BaseEventParser<SPL_PS::PSPesPacket> event_{&header_};
  SPL::EventResult result_;
  // A PES packet is open: the payloads that follow continue it.
  bool open_ = false;
  // A header cut by the end of its packet, being collected.
  uint8_t pending_[kMaxHeaderBytes];
  uint32_t pendingSize_ = 0;
  int64_t pendingOffset_ = 0;
  bool pendingFirst_ = false;
  bool collecting_ = false;
  bool checkFields_ = true;
};

}  // namespace SPL_TS
