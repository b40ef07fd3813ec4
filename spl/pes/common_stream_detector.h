#pragma once
// The detecting child of a container: for a stream id whose format is not
// known yet, it is the container's ordinary elementary stream (ES: it
// announces the packets and their payload) and at the same time collects
// that payload for DetectStreams. Once the format is known, it makes the
// final stream or streams over ES for that format and announces them to
// the container, which then releases it. A child made during the parse
// (late detection) keeps the payload it received, and each final stream
// parses that payload first, so no frame before the detection is lost.

#include <cstdint>
#include <memory>
#include <new>

#include "spl/base_event.h"
#include "spl/base_stream_template.h"
#include "spl/lpcm/lpcm_stream.h"
#include "spl/lpcm/lpcm_stream_descriptor.h"
#include "spl/pes/detect_streams.h"
#include "spl/pes/detect_streams_sub.h"
#include "spl/pes/flat_piece_stream.h"
#include "spl/pes/payload_log.h"
#include "spl/stream_id.h"
#include "spl/subp/subp_stream.h"
#include "spl/subp/subp_stream_descriptor.h"

namespace SPL {

template <class Container, class ES>
class CommonStreamDetector : public ES, public DetectStreams {
 public:
  // Payload bytes an AC-3 sub-stream of private stream 1 has in front of its
  // frames: sub_stream_id, frame count, first access unit pointer.
  static constexpr uint32_t kAC3SubStreamSkip = 4;

  CommonStreamDetector(const StreamID& id, Container* container, int32_t hint)
      : ES(id, nullptr), DetectStreams(id, hint, container->GetDetectionRules()), container_(container) {}

  bool IsFormatDetected(bool any) { return IsDetected(any); }

  // From now on the payload is kept for the final streams to parse.
  void KeepPayload() { keepPayload_ = true; }
  const PayloadLog& GetKeptPayload() const { return kept_; }

  // Payload kept so far belongs to data before a seek.
  void Reset() override {
    kept_.Clear();
    ES::Reset();
  }

  // Makes the final streams of the detected format, with copies of the
  // probes that recognised it, and announces each to the container (in
  // sub-stream id order for private stream 1). False when no format is
  // known, the detection rules want no stream of it, or none could be made.
  bool CreateDetectedStream() {
    IsDetected(true);
    const StreamID& id = ES::GetStreamID();
    switch (GetDetectedFormat()) {
      case ESKind_MPEGVideo: {
        ES* made = Make<MPEGVideoSlot>(id, GetMPEGVideoProbe(), 0);
        if (made) {
          using Template = BaseStreamTemplate<typename MPEGVideoSlot::Processor, ES>;
          auto& processor = static_cast<Template*>(made)->GetProcessor();
          if (GetDetectionRules().passOverMpegVideoSlices) processor.GetParser().SetPassOverSlices(true);
          if (GetDetectionRules().announceUnreadableMpegPictures)
            processor.GetConsumer().SetAnnounceUnreadablePictures(true);
        }
        return Announce(made);
      }
      case ESKind_MPEGAudio:
        return Announce(Make<MPEGAudioSlot>(id, GetMPEGAudioProbe(), 0));
      case ESKind_AAC:
        return Announce(Make<AACSlot>(id, GetAACProbe(), 0));
      case ESKind_AC3:
        return Announce(Make<AC3Slot>(id, GetAC3Probe(), 0));
      case ESKind_H264: {
        ES* made = Make<H264Slot>(id, GetH264Probe(), 0);
        if (made && GetDetectionRules().primeH264FromProbe)
          static_cast<BaseStreamTemplate<typename H264Slot::Processor, ES>*>(made)
              ->GetProcessor()
              .GetConsumer()
              .PrimeParameterSets(GetH264Probe().GetParameterSets());
        return Announce(made);
      }
      case ESKind_MPEG4Visual:
        return Announce(Make<MPEG4Slot>(id, GetMPEG4Probe(), 0));
      case ESKind_VC1:
        return Announce(Make<VC1Slot>(id, GetVC1Probe(), 0));
      case ESKind_AES3:
        if (!GetDetectionRules().streamForAES3) return false;
        return Announce(new ES(id, std::make_unique<typename AES3Slot::Probe>(GetAES3Probe())));
      case ESKind_Private2:
        return Announce(new ES(id, nullptr));
      case ESKind_Padding:
        return GetDetectionRules().streamForPadding && Announce(new ES(id, nullptr));
      case ESKind_DVBSubtitle:
        return GetDetectionRules().streamForSubtitles && Announce(new ES(id, nullptr));
      case ESKind_Private1: {
        bool made = false;
        for (const auto& [subId, sub] : GetSubDetectors()) made |= Announce(MakeSubStream(*sub));
        return made;
      }
      default:
        return false;
    }
  }

  // A stream of the format the probe recognises, without probe and payload
  // skip; null for probes of formats without a processor (LPCM,
  // sub-pictures, AES3) and for no probe.
  static ES* MakeClone(const StreamID& id, const BaseStreamDetector* probe) {
    if (!probe) return nullptr;
    if (ES* made = CloneOf<MPEGVideoSlot>(id, probe)) return made;
    if (ES* made = CloneOf<MPEGAudioSlot>(id, probe)) return made;
    if (ES* made = CloneOf<AACSlot>(id, probe)) return made;
    if (ES* made = CloneOf<AC3Slot>(id, probe)) return made;
    if (ES* made = CloneOf<H264Slot>(id, probe)) return made;
    if (ES* made = CloneOf<MPEG4Slot>(id, probe)) return made;
    return CloneOf<VC1Slot>(id, probe);
  }

 protected:
  // The first non-empty piece of each packet is its start for detection
  // (private stream 1 reads the sub-stream id there).
  void OnPayload(const BaseEvent& payload, bool packetStart) override {
    if (packetStart) packetBegins_ = true;
    if (keepPayload_) {
      if (packetBegins_ && payload.GetSize() > 0) packetSubStream_ = payload.GetData()[0];
      kept_.Add(payload, packetStart, packetSubStream_);
    }
    if (payload.GetSize() == 0) return;
    Feed(payload.GetData(), payload.GetSize(), packetBegins_);
    packetBegins_ = false;
  }

 private:
  template <class Slot>
  static ES* CloneOf(const StreamID& id, const BaseStreamDetector* probe) {
    if constexpr (Slot::kBuilt && !Slot::kPerPacket) {
      if (!dynamic_cast<const typename Slot::Probe*>(probe)) return nullptr;
      return new (std::nothrow) FlatPieceStream<typename Slot::Processor, ES>(id, nullptr, 0);
    } else {
      (void)id, (void)probe;
      return nullptr;
    }
  }

  template <class Slot>
  static ES* Make(const StreamID& id, const typename Slot::Probe& probe, uint32_t skip) {
    if constexpr (Slot::kBuilt && !Slot::kPerPacket) {
      return new FlatPieceStream<typename Slot::Processor, ES>(id, std::make_unique<typename Slot::Probe>(probe),
                                                               skip);
    } else {
      (void)id, (void)probe, (void)skip;
      return nullptr;
    }
  }

  ES* MakeSubStream(const DetectStreamsSub& sub) const {
    const StreamID& id = sub.GetSubStreamID();
    switch (sub.GetDetected()) {
      case DetectStreamsSub::SubKind_AC3:
        return Make<AC3Slot>(id, sub.GetAC3Probe(), kAC3SubStreamSkip);
      case DetectStreamsSub::SubKind_LPCM:
        return new BaseStreamTemplate<SPL_LPCM::LPCMStream, ES>(
            id, std::make_unique<SPL_LPCM::LPCMStreamDescriptor>(sub.GetLPCMProbe()), 0);
      case DetectStreamsSub::SubKind_SubPicture:
        if (!GetDetectionRules().streamForSubPictures) return nullptr;
        return new BaseStreamTemplate<SPL_SUBP::SUBPStream, ES>(
            id, std::make_unique<SPL_SUBP::SUBPStreamDescriptor>(sub.GetSUBPProbe()), 0);
      default:
        return nullptr;
    }
  }

  bool Announce(ES* stream) {
    if (!stream) return false;
    container_->OnNewStream(stream);
    ParseKeptPayload(stream);
    return true;
  }

  // The payload kept for a late stream goes to the stream just announced
  // (its listeners are attached by now); a sub-stream of private stream 1
  // takes only the packets of its sub-stream id.
  void ParseKeptPayload(ES* stream) {
    const uint8_t subStream = stream->GetStreamID().subStreamId;
    BaseEvent payload;
    for (const PayloadLog::Piece& piece : kept_.Pieces()) {
      if (subStream != 0 && piece.subStreamId != subStream) continue;
      payload.Set(piece.offset, piece.bytes.data(), static_cast<uint32_t>(piece.bytes.size()), piece.first);
      stream->ParseEarlierPayload(payload, piece.packetStart);
    }
  }

  Container* container_;
  bool packetBegins_ = false;
  bool keepPayload_ = false;
  uint8_t packetSubStream_ = 0;
  PayloadLog kept_;
};

}  // namespace SPL
