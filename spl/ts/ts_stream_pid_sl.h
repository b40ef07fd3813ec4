#pragma once
// The PID stream of an MPEG-4 systems elementary stream (stream_type 0x12
// or 0x13): its ES descriptor, from the object descriptor stream, says what
// the stream is, so nothing is detected. A visual stream (streamType 4) gets
// an H.264 stream of length-prefixed NAL units, primed with the parameter
// sets of the descriptor's AVC configuration; an audio stream (5) gets an
// AAC stream; any other gets none and its packets are passed over. Each
// PES packet's SL header is read with the descriptor's SLConfigDescriptor.
//
// The stream is made when detection ends (ResetDetection), or, for a PID
// stream made after that, with the first PES packet: its listeners are in
// place by then. Packets before it are passed over.

#include <cstdint>

#include "spl/mpeg4sys/mpeg4_descriptor_es.h"
#include "spl/ts/ts_stream_pid.h"

namespace SPL_TS {

class SLH264Stream;

class TSStreamPIDSL : public TSStreamPID {
 public:
  TSStreamPIDSL(uint16_t pid, uint16_t programNumber, int32_t streamType, const SPL_MPEG4::MPEG4DescriptorES& es);

  bool OnPayloadStart(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) override;
  bool OnPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) override;
  // The video's payloads that only count towards a slice read from its
  // front: the transport stream's counted runs.
  uint32_t CountableBytes(int64_t offset) override;
  void TakeCountedRun(int64_t offset, const uint8_t* data, uint32_t size, uint32_t count) override;
  // Never holds up the transport stream's detection.
  bool IsDetected(bool any) override {
    (void)any;
    return true;
  }
  void ResetDetection() override { MakeStream(); }

  // Made after the transport stream's detection ended: the stream comes
  // with the first PES packet.
  void SetLate(bool late) { late_ = late; }
  const SPL_MPEG4::MPEG4DescriptorES& GetESDescriptor() const { return es_; }
  // The stream_type its ES descriptor maps to: 0x1B H.264, 0x0F AAC, or 0.
  int32_t GetMappedStreamType() const { return mappedStreamType_; }

 private:
  // OnPayload's every payload but the one only counted.
  [[gnu::noinline]] bool OnUsualPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity);
  // OnUsualPayload's every payload but the usual video piece.
  [[gnu::noinline]] bool OnOtherPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity);
  // The video's payloads tell the transport stream to ask for counted runs
  // only while a whole payload could be counted: a hint that spares the
  // usual packets that start no run a call (CountableBytes decides).
  void KeepRunHint();
  // Makes the elementary stream once; false when there is none.
  bool MakeStream();

  SPL_MPEG4::MPEG4DescriptorES es_;
  int32_t mappedStreamType_;
  // The visual stream, which takes the usual piece of its packets straight
  // from OnPayload; null for any other. The container releases it only
  // with itself.
  SLH264Stream* h264_ = nullptr;
  bool made_ = false;
  bool hasStream_ = false;
  bool late_ = false;
};

// The stream_type of 13818-1 that an ES descriptor's streamType maps to.
int32_t SLMappedStreamType(const SPL_MPEG4::MPEG4DescriptorES& es);

}  // namespace SPL_TS
