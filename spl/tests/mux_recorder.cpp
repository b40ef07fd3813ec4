/*
 * Records what a container parser and the streams it announces report. Events arrive through
 * Notify. An event from a container either counts a pack or packet or announces a stream, which
 * Adopt turns into a new record, registering this recorder with that stream. Later events from an
 * adopted stream find their record through owners_ and add payload sizes or header offsets to it,
 * so a stream's data counts from its announcement on.
 */
#include "spl/tests/mux_recorder.h"

#include "spl/aac/aac_stream.h"
#include "spl/ac3/ac3_stream.h"
#include "spl/aes/aes_stream.h"
#include "spl/base_event_parser.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_stream.h"
#include "spl/lpcm/lpcm_stream.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/pva/pva_stream.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/subp/subp_stream.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/ves/ves_stream.h"

namespace spl_test {

namespace {

// Null when the source has no event or its event carries another header type, since dynamic_cast
// yields null in both cases. Callers can therefore try one type after another.
template <class Header>
const Header* HeaderOf(SPL::StreamStateHelper* source) {
  auto* event = dynamic_cast<SPL::BaseEventParser<Header>*>(source->GetEvent());
  return event ? event->GetHeader() : nullptr;
}

template <class Header>
PacketRecord Packet(const Header& h, int64_t offset, uint8_t subStreamId) {
  return {h.stream_id, subStreamId, offset, h.has_PTS != 0, h.has_DTS != 0, h.PTS, h.DTS};
}

}  // namespace

void MuxRecorder::Adopt(SPL::BaseStream* stream) {
  if (!stream) return;
  StreamRecord record;
  record.id = stream->GetStreamID();
  SPL::BaseStream* inner = stream->GetInnerStream();
  // The inner stream's type decides the format. With no inner stream, or one of another type,
  // every cast gives null and the format stays "".
  if (dynamic_cast<SPL_VES::VESStream*>(inner)) record.format = "MPEG video";
  if (dynamic_cast<SPL_LPCM::LPCMStream*>(inner)) record.format = "LPCM";
  if (dynamic_cast<SPL_SUBP::SUBPStream*>(inner)) record.format = "sub-picture";
  if (dynamic_cast<SPL_AES::AESStream*>(inner)) record.format = "MPEG audio";
  if (dynamic_cast<SPL_AC3::AC3Stream*>(inner)) record.format = "AC-3";
  if (dynamic_cast<SPL_AAC::AACStream*>(inner)) record.format = "AAC";
  if (dynamic_cast<SPL_MPEG4::MPEG4Stream*>(inner)) record.format = "MPEG-4 visual";
  if (dynamic_cast<SPL_VC1::VC1Stream*>(inner)) record.format = "VC-1";
  if (dynamic_cast<SPL_H264::H264Stream*>(inner)) record.format = "H.264";
  streams.push_back(record);
  // Both streams lead to the same record: the outer one reports payload, the inner one format
  // headers. A null inner stream fails the cast and is skipped.
  for (SPL::BaseStream* s : {stream, inner}) {
    if (auto* state = dynamic_cast<SPL::StreamStateHelper*>(s)) {
      // An index stays valid when the vector grows; a pointer to the record would not.
      owners_[state] = streams.size() - 1;
      state->AddListener(this);
    }
  }
}

void MuxRecorder::OnContainer(SPL::StreamStateHelper* source, SPL::BaseStream* current, int32_t newStreamState) {
  // A new stream is adopted without looking at the event; other states are told apart by the
  // header type.
  if (source->GetState() == newStreamState) {
    Adopt(current);
    return;
  }
  const SPL::BaseEvent* event = source->GetEvent();
  if (const auto* h = HeaderOf<SPL_PS::PSPesPacket>(source)) {
    packets.push_back(Packet(*h, event->GetOffset(), h->sub_stream_id));
  } else if (const auto* h = HeaderOf<SPL_SS::SSHdrPacket>(source)) {
    packets.push_back(Packet(*h, event->GetOffset(), 0));
  } else if (const auto* h = HeaderOf<SPL_PVA::PVAHdr>(source)) {
    // A PTS is taken for the video stream alone, and stays 0 when its flag is clear.
    const bool pts = h->pva_stream_id == SPL_PVA::kPVAVideo && h->PTS_flag;
    packets.push_back(
        {static_cast<uint8_t>(h->pva_stream_id), 0, event->GetOffset(), pts, false, pts ? h->PTS : 0, 0});
  } else if (HeaderOf<SPL_PS::PSPackHeader>(source) || HeaderOf<SPL_SS::SSHdrPack>(source)) {
    ++packs;
  } else if (HeaderOf<SPL_PS::PSSysPackHeader>(source)) {
    ++systemHeaders;
  }
}

void MuxRecorder::Notify(SPL::StreamStateHelper* source) {
  if (auto* ps = dynamic_cast<SPL_PS::PSProgramStream*>(source))
    return OnContainer(source, ps->GetNewStream(), SPL_PS::ProgramStream_NewStream);
  if (auto* ss = dynamic_cast<SPL_SS::SSSystemStream*>(source))
    return OnContainer(source, ss->GetNewStream(), SPL_SS::SystemStream_NewStream);
  if (auto* pva = dynamic_cast<SPL_PVA::PVAStream*>(source))
    return OnContainer(source, pva->GetNewStream(), SPL_PVA::PVAStream_NewStream);
  // Containers returned above, so a source not found here was never adopted and is ignored.
  auto owner = owners_.find(source);
  if (owner == owners_.end()) return;
  StreamRecord& record = streams[owner->second];
  const SPL::BaseEvent* event = source->GetEvent();
  if (dynamic_cast<SPL_PS::PSPESStream*>(source) || dynamic_cast<SPL_SS::SSESStream*>(source) ||
      dynamic_cast<SPL_PVA::PVAEStream*>(source)) {
    // State 1 is the payload; events in other states add nothing.
    if (source->GetState() == 1 && event) record.payloadBytes += event->GetSize();
  } else if (HeaderOf<SPL_VES::VESPictureHdr>(source) || HeaderOf<SPL_AES::AESHdr>(source) ||
             HeaderOf<SPL_AC3::AC3Hdr>(source) || HeaderOf<SPL_AAC::AACHdr>(source) ||
             HeaderOf<SPL_MPEG4::MPEG4HdrVidObjPlane>(source) || HeaderOf<SPL_VC1::VC1HdrPictureLayer>(source)) {
    // The event needs no null test here, because a header was just read through it.
    record.headers.push_back(event->GetOffset());
  } else if (const auto* h = HeaderOf<SPL_H264::H264HdrSlice>(source)) {
    // A picture's first slice.
    if (h->first_mb_in_slice == 0) record.headers.push_back(event->GetOffset());
  } else if (const auto* h = HeaderOf<SPL_LPCM::LPCMHdr>(source)) {
    record.headers.push_back(event->GetOffset());
    // Pushed together with the offset, so values[i] belongs to headers[i].
    record.values.push_back(h->number_of_frame_header);
  } else if (const auto* h = HeaderOf<SPL_SUBP::SUBPHdr>(source)) {
    record.headers.push_back(event->GetOffset());
    record.values.push_back(h->spu_word);
  }
}

}  // namespace spl_test
