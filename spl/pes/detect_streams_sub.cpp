#include "spl/pes/detect_streams_sub.h"

#include "spl/pes/detect_streams.h"

namespace SPL {

DetectStreamsSub::E_SubKind DetectStreamsSub::KindOf(uint8_t subStreamId) {
  if (IsSubStreamAudio(subStreamId)) return SubKind_AC3;
  if (IsSubStreamLPCM(subStreamId)) return SubKind_LPCM;
  if (IsSubStreamSubPicture(subStreamId)) return SubKind_SubPicture;
  return SubKind_None;
}

DetectStreamsSub::DetectStreamsSub(DetectStreams& parent, const StreamID& id, E_SubKind kind)
    : parent_(parent), id_(id), kind_(kind) {}

void DetectStreamsSub::Feed(const uint8_t* data, uint32_t size, bool packetStart) {
  if (!data || size == 0) return;
  switch (kind_) {
    case SubKind_LPCM:
      // Every packet start is looked at: the probe keeps the latest header.
      if (packetStart && lpcm_.Detect(data, size)) Found(SubKind_LPCM);
      break;
    case SubKind_SubPicture:
      if (packetStart && subp_.Detect(data, size)) Found(SubKind_SubPicture);
      break;
    case SubKind_AC3:
      if (detected_ == SubKind_None && AC3Slot::kBuilt)
        buffer_.Append(DetectStreams::kBufferCapacity, data, size, [this] { Detect(); });
      break;
    default:
      break;
  }
}

void DetectStreamsSub::Detect() {
  if (detected_ != SubKind_None || kind_ != SubKind_AC3 || buffer_.Empty()) return;
  if constexpr (AC3Slot::kBuilt) {
    if (RunProbe(ac3_, buffer_.Data(), buffer_.Size())) Found(SubKind_AC3);
  }
  buffer_.MarkAttempted();
}

bool DetectStreamsSub::DetectAsPayloadGrows() {
  if (detected_ == SubKind_None && buffer_.HasGrown()) Detect();
  return detected_ != SubKind_None;
}

void DetectStreamsSub::Found(E_SubKind kind) {
  detected_ = kind;
  buffer_.Free();
  parent_.Found(ESKind_Private1);
}

}  // namespace SPL
