/*
 * Works out which elementary stream format a payload carries, and tells a subclass hook when it
 * knows. The constructor turns the hint and stream id into a plan that decides which probes may
 * run. Feed then either tests packet starts directly, gathers payload in buffer_ for probes that
 * need a run of bytes, or hands private stream 1 data to one detector per sub-stream id. Detect,
 * called while feeding or through IsDetected and DetectAsPayloadGrows, runs the planned probes
 * over the buffer. The outcome is held in detected_, and leaving ESKind_None stops further probing
 * of the buffer.
 */
#include "spl/pes/detect_streams.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "spl/pes/detect_streams_sub.h"

namespace SPL {

namespace {

// The earlier of two positions, a null one not counting.
const uint8_t* Earlier(const uint8_t* a, const uint8_t* b) {
  // Null means a probe has no position to resume from, so the result is null only if both are.
  if (!a) return b;
  if (!b) return a;
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b) ? a : b;
}

// Gives a packet start to a probe that judges packets one by one; true once
// it holds.
template <class Slot>
bool ProbePacket(typename Slot::Probe& probe, const uint8_t* data, uint32_t size) {
  // The constexpr test discards the call for a slot that isn't built or wants a continuous buffer,
  // so such a probe type needn't offer this Detect.
  if constexpr (Slot::kBuilt && Slot::kPerPacket) {
    probe.Detect(data, size, true);
    return probe.IsStable();
  } else {
    (void)probe, (void)data, (void)size;
    return false;
  }
}

// The LOAS test on a packet start; true once it holds.
template <class Slot>
bool ProbeLOAS(typename Slot::Probe& probe, const uint8_t* data, uint32_t size) {
  if constexpr (Slot::kBuilt) {
    return probe.DetectLOAS(data, size);
  } else {
    (void)probe, (void)data, (void)size;
    return false;
  }
}

}  // namespace

// The hint outranks the stream id, which is consulted only for ESKind_None. A video id without a
// hint gets three probes, while the same id with ESKind_H264 gets just the H.264 one. Sub-streams
// are split only when the hint is ESKind_Private1; private stream 1 without a hint is probed as
// plain AC-3.
DetectStreams::Plan DetectStreams::PlanFor(int32_t hint, uint8_t streamId) {
  switch (hint) {
    case ESKind_None:
      if (IsVideoStream(streamId)) return Plan::Video;
      if (IsAudioStream(streamId)) return Plan::Audio;
      if (IsPrivateStream1(streamId)) return Plan::AC3;
      if (streamId == 0xFD) return Plan::VC1;  // extended_stream_id: VC-1 in program streams
      return Plan::None;
    case ESKind_MPEGVideo:
      return Plan::Video;
    case ESKind_MPEGAudio:
      return Plan::Audio;
    case ESKind_AC3:
      return Plan::AC3;
    case ESKind_AAC:
      return Plan::AAC;
    case ESKind_Private1:
      return Plan::Private1;
    case ESKind_Private2:
    case ESKind_Padding:
    case ESKind_DVBSubtitle:
      return Plan::Marked;
    case ESKind_MPEG4Visual:
      return Plan::MPEG4;
    case ESKind_H264:
      return Plan::H264;
    case ESKind_VC1:
      return Plan::VC1;
    case ESKind_AES3:
      return Plan::AES3;
    case ESKind_AACLATM:
      return Plan::LATM;
    default:
      return Plan::None;
  }
}

DetectStreams::DetectStreams(const StreamID& id, int32_t hint, const DetectionRules& rules)
    : id_(id), rules_(rules), hint_(hint), plan_(PlanFor(hint, id.streamId)) {}

// Defined where DetectStreamsSub is a complete type, as destroying subs_ deletes the sub-stream
// detectors it owns.
DetectStreams::~DetectStreams() = default;

// Whether a probe runs over collected payload under this plan.
bool DetectStreams::Collects() const {
  switch (plan_) {
    case Plan::Audio:
      return MPEGAudioSlot::kBuilt || AACSlot::kBuilt;
    case Plan::AAC:
      return AACSlot::kBuilt;
    case Plan::AC3:
      return AC3Slot::kBuilt;
    case Plan::Video:
      return MPEGVideoSlot::kBuilt || H264Slot::kBuilt || MPEG4Slot::kBuilt;
    case Plan::H264:
      return H264Slot::kBuilt;
    case Plan::MPEG4:
      return MPEG4Slot::kBuilt;
    case Plan::VC1:
      return VC1Slot::kBuilt;
    default:
      return false;
  }
}

void DetectStreams::Feed(const uint8_t* data, uint32_t size, bool packetStart) {
  if (!data || size == 0) return;
  seen_ = true;
  if (plan_ == Plan::AES3 && packetStart && detected_ == ESKind_None && ProbePacket<AES3Slot>(aes3_, data, size)) {
    Found(ESKind_AES3);
    TellFound(ESKind_AES3);
  }
  // LATM has no frame chain to follow: one AudioSyncStream frame with its
  // config, at the start of a packet, says it.
  if (plan_ == Plan::LATM && packetStart && detected_ == ESKind_None && ProbeLOAS<AACSlot>(aac_, data, size)) {
    Found(ESKind_AACLATM);
    TellFound(ESKind_AACLATM);
  }
  // Append gets Detect as a callback, so a format can be found, and the buffer freed, in the
  // middle of feeding. The capacity follows the hint and not the plan: an audio stream id without
  // a hint uses kBufferCapacity.
  if (detected_ == ESKind_None && Collects()) {
    const bool audio = hint_ == ESKind_MPEGAudio || hint_ == ESKind_AC3 || hint_ == ESKind_AAC;
    buffer_.Append(audio ? kAudioBufferCapacity : kBufferCapacity, data, size, [this] { Detect(); });
  }
  // Runs even after detected_ is set, so sub-streams that turn up later are still fed.
  if (plan_ == Plan::Private1) FeedSubStream(data, size, packetStart);
}

void DetectStreams::FeedSubStream(const uint8_t* data, uint32_t size, bool packetStart) {
  if (subStreamsEnded_) return;
  // Only a packet's first piece carries the sub-stream id; later pieces reuse the remembered one.
  // Feed has already turned away empty pieces, so data[0] exists.
  if (packetStart) currentSub_ = data[0];
  if (currentSub_ == 0xFF) return;
  auto it = subs_.find(currentSub_);
  if (it == subs_.end()) {
    const DetectStreamsSub::E_SubKind kind = DetectStreamsSub::KindOf(currentSub_, rules_);
    if (kind == DetectStreamsSub::SubKind_None) {
      // Checked at packet starts only, where the id was just read. The mark makes detected_ differ
      // from ESKind_None, and subStreamsEnded_ drops all further sub-stream payload.
      if (packetStart && rules_.unknownSubStreamEndsDetection && !DetectionRules::IsKnownSubStreamRange(currentSub_)) {
        subStreamsEnded_ = true;
        detected_ = ESKind_UnknownSubStream;
      }
      return;
    }
    StreamID subId = id_;
    subId.subStreamId = currentSub_;
    std::unique_ptr<DetectStreamsSub> sub(new (std::nothrow) DetectStreamsSub(*this, subId, kind));
    if (!sub) return;
    it = subs_.emplace(currentSub_, std::move(sub)).first;
  }
  it->second->Feed(data, size, packetStart);
}

void DetectStreams::Detect() {
  if (detected_ != ESKind_None || !seen_) return;
  // A marked format has no probe: the hint is taken as the answer once any non-empty payload has
  // been seen.
  if (plan_ == Plan::Marked) {
    Found(hint_);
    TellFound(hint_);
    return;
  }
  if (!Collects() || buffer_.Empty()) return;
  RunProbes();
}

template <class Slot>
bool DetectStreams::Probe(typename Slot::Probe& probe, int32_t format, const uint8_t** keep) {
  if constexpr (Slot::kBuilt && !Slot::kPerPacket) {
    const bool found = RunProbe(probe, buffer_.Data(), buffer_.Size());
    *keep = Earlier(*keep, ResumePosition(probe));
    if (found) {
      // Sets detected_ directly instead of calling Found, which would free the buffer while the
      // remaining probes of a video plan still have to read it.
      detected_ = format;
      TellFound(format);
    }
    return found;
  } else {
    (void)probe, (void)format, (void)keep;
    return false;
  }
}

void DetectStreams::RunProbes() {
  // Collects the earliest position any probe wants to resume from. If MPEG audio needs bytes from
  // offset 300 and AAC from 120, everything from 120 stays.
  const uint8_t* keep = nullptr;
  bool drop = true;
  switch (plan_) {
    case Plan::Audio:
      if (!Probe<MPEGAudioSlot>(mpegAudio_, ESKind_MPEGAudio, &keep)) Probe<AACSlot>(aac_, ESKind_AAC, &keep);
      break;
    case Plan::AAC:
      Probe<AACSlot>(aac_, ESKind_AAC, &keep);
      break;
    case Plan::AC3:
      Probe<AC3Slot>(ac3_, ESKind_AC3, &keep);
      // AC-3 keeps the whole buffer between attempts, whatever position its probe reports.
      drop = false;
      break;
    case Plan::Video:
      // Every probe runs and the last success counts: MPEG video ranks above
      // MPEG-4 visual, which ranks above H.264.
      Probe<H264Slot>(h264_, ESKind_H264, &keep);
      Probe<MPEG4Slot>(mpeg4_, ESKind_MPEG4Visual, &keep);
      Probe<MPEGVideoSlot>(mpegVideo_, ESKind_MPEGVideo, &keep);
      break;
    case Plan::H264:
      Probe<H264Slot>(h264_, ESKind_H264, &keep);
      break;
    case Plan::MPEG4:
      Probe<MPEG4Slot>(mpeg4_, ESKind_MPEG4Visual, &keep);
      break;
    case Plan::VC1:
      Probe<VC1Slot>(vc1_, ESKind_VC1, &keep);
      break;
    default:
      return;
  }
  // The hooks were already called inside Probe, so Found is only needed here to free the buffer.
  if (detected_ != ESKind_None) {
    Found(detected_);
    return;
  }
  // Only the bytes the probes still want stay for the next attempt.
  if (drop && keep) buffer_.KeepFrom(keep);
  buffer_.MarkAttempted();
}

bool DetectStreams::IsDetected(bool any) {
  (void)any;
  if (detected_ == ESKind_None) Detect();
  if (plan_ == Plan::Private1) {
    // Every sub-stream seen so far must know its kind; the first that doesn't ends the call,
    // leaving those after it unprobed this time.
    for (auto& [id, sub] : subs_) {
      sub->Detect();
      if (sub->GetDetected() == DetectStreamsSub::SubKind_None) return false;
    }
  }
  return detected_ != ESKind_None;
}

// The cheaper check for repeated calls: buffered payload is probed again only if it has grown,
// whereas IsDetected probes at once. For private stream 1 it doesn't require every sub-stream to
// be known.
bool DetectStreams::DetectAsPayloadGrows() {
  if (detected_ != ESKind_None) return true;
  if (plan_ == Plan::Private1) {
    for (auto& [id, sub] : subs_) sub->DetectAsPayloadGrows();
  } else if (plan_ == Plan::Marked) {
    Detect();
  } else if (buffer_.HasGrown()) {
    Detect();
  }
  return detected_ != ESKind_None;
}

void DetectStreams::Found(int32_t format) {
  // An unknown sub-stream id keeps its mark: the sub-streams found before it
  // change nothing.
  if (detected_ != ESKind_UnknownSubStream) detected_ = format;
  buffer_.Free();
}

// In a video plan several hooks can fire during one run, the last being the format that counts.
// Padding and DVB subtitles have no hook.
void DetectStreams::TellFound(int32_t format) {
  switch (format) {
    case ESKind_MPEGVideo: OnMPEGVideoFound(mpegVideo_); break;
    case ESKind_MPEGAudio: OnMPEGAudioFound(mpegAudio_); break;
    case ESKind_AAC:
    case ESKind_AACLATM: OnAACFound(aac_); break;
    case ESKind_AC3: OnAC3Found(ac3_); break;
    case ESKind_H264: OnH264Found(h264_); break;
    case ESKind_MPEG4Visual: OnMPEG4Found(mpeg4_); break;
    case ESKind_VC1: OnVC1Found(vc1_); break;
    case ESKind_AES3: OnAES3Found(aes3_); break;
    case ESKind_Private2: OnPrivateStream2Found(); break;
    default: break;
  }
}

}  // namespace SPL
