/*
 * Routes the PES packets of one PID to a child stream and hints the detectors made for it.
 * RouteAndRemember stores the chosen child and the change count, which OnPesPacket compares before
 * it hands the next packet over directly. A child still detecting is not remembered.
 */
#include "spl/ts/ts_program_stream.h"

#include "spl/es_kind.h"

namespace SPL_TS {

int32_t PESKindHint(uint8_t streamId, uint8_t streamType, int32_t kind) {
  int32_t hint = SPL::ESKind_None;
  if (SPL::IsVideoStream(streamId)) hint = SPL::ESKind_MPEGVideo;
  else if (SPL::IsAudioStream(streamId)) hint = SPL::ESKind_MPEGAudio;
  else if (SPL::IsPrivateStream1(streamId)) hint = SPL::ESKind_AC3;
  // A type listed here replaces the guess made from stream_id: a video stream_id with type 0x1B
  // ends as H264, not MPEGVideo. An unlisted type keeps that guess.
  switch (streamType) {
    case 0x01:
    case 0x02:
      hint = SPL::ESKind_MPEGVideo;
      break;
    case 0x03:
    case 0x04:
      hint = SPL::ESKind_MPEGAudio;
      break;
    case 0x0F:
      hint = SPL::ESKind_AAC;
      break;
    case 0x10:
      hint = SPL::ESKind_MPEG4Visual;
      break;
    case 0x11:
      hint = SPL::ESKind_AACLATM;
      break;
    case 0x1B:
      hint = SPL::ESKind_H264;
      break;
    case 0x81:
      hint = SPL::ESKind_AC3;
      break;
    case 0xEA:
      hint = SPL::ESKind_VC1;
      break;
    default:
      break;
  }
  return kind != SPL::ESKind_None ? kind : hint;
}

void TSProgramStream::NormaliseStreamID(SPL::StreamID& id) const {
  id.program = id_.program;
  id.pid = id_.pid;
  id.isTS = true;
}

bool TSProgramStream::RouteAndRemember(SPL::BaseEventParser<SPL_PS::PSPesPacket>* event, SPL::EventResult* result) {
  routed_ = nullptr;
  SPL_PS::PSPESStream* child = Choose(RoutingID(*event->GetHeader()), result, true);
  if (!child) return true;
  routed_ = straight_ && !IsDetecting(child) ? child : nullptr;
  // Read before HandOff: if the hand-off itself changes the children, the count differs and the
  // next packet is routed afresh.
  routedAt_ = Changes();
  HandOff(child, event, result);
  return true;
}

TSProgramStream::Detector* TSProgramStream::CreateStream(const SPL::StreamID& id) {
  return AdoptDetector(id, PESKindHint(id.streamId, streamType_, kind_));
}

}  // namespace SPL_TS
