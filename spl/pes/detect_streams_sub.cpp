/*
 * Decides what one sub-stream of private stream 1 carries and reports it to the parent detector.
 * Pieces enter through Feed: LPCM and sub-pictures are judged at packet starts alone, while AC-3
 * bytes collect in the buffer until it is full or a detect call probes them. A success of either
 * kind ends in Found, which records the kind before it tells the parent.
 */
#include "spl/pes/detect_streams_sub.h"

#include "spl/pes/detect_streams.h"

namespace SPL {

// The rules can only narrow a range: with ac3SubStreamLast at 0x8F, id 0x95 falls through to
// SubKind_None.
DetectStreamsSub::E_SubKind DetectStreamsSub::KindOf(uint8_t subStreamId, const DetectionRules& rules) {
  if (IsSubStreamAudio(subStreamId) && subStreamId <= rules.ac3SubStreamLast) return SubKind_AC3;
  if (IsSubStreamLPCM(subStreamId) && subStreamId <= rules.lpcmSubStreamLast) return SubKind_LPCM;
  if (IsSubStreamSubPicture(subStreamId)) return SubKind_SubPicture;
  return SubKind_None;
}

DetectStreamsSub::DetectStreamsSub(DetectStreams& parent, const StreamID& id, E_SubKind kind)
    : parent_(parent), id_(id), kind_(kind) {}

void DetectStreamsSub::Feed(const uint8_t* data, uint32_t size, bool packetStart) {
  if (!data || size == 0) return;
  switch (kind_) {
    case SubKind_LPCM:
      if (packetStart) FeedLPCM(data, size);
      break;
    case SubKind_SubPicture:
      if (!packetStart) break;
      if (parent_.GetDetectionRules().subPictureAtUnitStart || subp_.Detect(data, size)) Found(SubKind_SubPicture);
      break;
    case SubKind_AC3:
      // Collecting stops once the format is found, as Found has given the buffer back.
      if (detected_ == SubKind_None && AC3Slot::kBuilt)
        buffer_.Append(DetectStreams::kBufferCapacity, data, size, [this] { Detect(); });
      break;
    default:
      break;
  }
}

// Every packet start is looked at: the probe keeps the latest header. With
// more than one header asked for, each must be plausible and of the first
// one's format; one that is not changes nothing.
void DetectStreamsSub::FeedLPCM(const uint8_t* data, uint32_t size) {
  const int needed = parent_.GetDetectionRules().lpcmAgreeingHeaders;
  if (needed <= 1) {
    if (lpcm_.Detect(data, size)) Found(SubKind_LPCM);
    return;
  }
  SPL_LPCM::LPCMHdr header;
  if (!header.Parse(data, size) || !header.IsPlausible()) return;
  if (lpcmAgreeing_ == 0) {
    lpcmReference_ = header;
  } else if (!header.SameFormat(lpcmReference_)) {
    return;
  }
  // With three headers asked for, the first becomes the reference and the third to agree runs the
  // probe. If that fails the count stays, so the next agreeing header tries again.
  if (++lpcmAgreeing_ >= needed && lpcm_.Detect(data, size)) Found(SubKind_LPCM);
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

// LPCM and sub-picture packets can come here again after the first success, so their hooks may be
// called repeatedly.
void DetectStreamsSub::Found(E_SubKind kind) {
  detected_ = kind;
  buffer_.Free();
  parent_.Found(ESKind_Private1);
  switch (kind) {
    case SubKind_AC3: parent_.OnSubAC3Found(ac3_, id_); break;
    case SubKind_LPCM: parent_.OnSubLPCMFound(lpcm_, id_); break;
    case SubKind_SubPicture: parent_.OnSubSUBPFound(subp_, id_); break;
    default: break;
  }
}

}  // namespace SPL
