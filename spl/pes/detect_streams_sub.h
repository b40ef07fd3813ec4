#pragma once
// One DVD sub-stream of private stream 1 while its format is found out:
// LPCM and sub-pictures by the header at the start of each packet, AC-3 by
// its probe over the collected payload.

#include <cstdint>

#include "spl/lpcm/lpcm_stream_descriptor.h"
#include "spl/pes/detection_buffer.h"
#include "spl/pes/detection_rules.h"
#include "spl/pes/pes_format_slots.h"
#include "spl/stream_id.h"
#include "spl/subp/subp_stream_descriptor.h"

namespace SPL {

class DetectStreams;

class DetectStreamsSub {
 public:
  // What the sub-stream id says the sub-stream should be, and what was found.
  enum E_SubKind : int32_t { SubKind_None = 0, SubKind_AC3 = 1, SubKind_LPCM = 2, SubKind_SubPicture = 3 };
  // The kind of a sub-stream id; SubKind_None for ids outside the ranges
  // of the rules.
  static E_SubKind KindOf(uint8_t subStreamId, const DetectionRules& rules = DetectionRules());

  DetectStreamsSub(DetectStreams& parent, const StreamID& id, E_SubKind kind);
  DetectStreamsSub(const DetectStreamsSub&) = delete;
  DetectStreamsSub& operator=(const DetectStreamsSub&) = delete;

  // A payload piece of this sub-stream, from its sub_stream_id byte on at a
  // packet start.
  void Feed(const uint8_t* data, uint32_t size, bool packetStart);
  // Runs the AC-3 probe over the collected payload unless found already.
  void Detect();
  bool DetectAsPayloadGrows();

  E_SubKind GetKind() const { return kind_; }
  // SubKind_None until found.
  E_SubKind GetDetected() const { return detected_; }
  const StreamID& GetSubStreamID() const { return id_; }
  const AC3Slot::Probe& GetAC3Probe() const { return ac3_; }
  const SPL_LPCM::LPCMStreamDescriptor& GetLPCMProbe() const { return lpcm_; }
  const SPL_SUBP::SUBPStreamDescriptor& GetSUBPProbe() const { return subp_; }

 private:
  void Found(E_SubKind kind);
  void FeedLPCM(const uint8_t* data, uint32_t size);

  DetectStreams& parent_;
  StreamID id_;
  E_SubKind detected_ = SubKind_None;
  E_SubKind kind_;
  AC3Slot::Probe ac3_;
  SPL_LPCM::LPCMStreamDescriptor lpcm_;
  SPL_SUBP::SUBPStreamDescriptor subp_;
  // Plausible LPCM headers seen that agree with the first one.
  int lpcmAgreeing_ = 0;
  SPL_LPCM::LPCMHdr lpcmReference_;
  DetectionBuffer buffer_;  // AC-3 only
};

}  // namespace SPL
