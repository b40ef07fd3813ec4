/*
 * Turns one packet event into announcements: claims the packet's bytes, finds where the payload
 * starts, then announces header and payload.
 */
#include "spl/pva/pva_e_stream.h"

#include "spl/ps/ps_pes_packet.h"

namespace SPL_PVA {

bool PVAEStream::OnPacket(SPL::BaseEventParser<PVAHdr>* event, SPL::EventResult* result) {
  const PVAHdr& header = *event->GetHeader();
  const uint32_t consumed = Claim(event, result, header.packet_size);
  uint32_t at = header.header_size;
  if (GetStreamID().streamId == kPVAAudio) {
    audio_PTS = kNoTime;
    SPL_PS::PSPesPacket pes;
    // A failed parse leaves at behind the PVA header and audio_PTS at kNoTime.
    if (consumed > at && pes.Parse(event->GetData() + at, consumed - at, true)) {
      at += pes.header_size;
      if (pes.has_PTS) audio_PTS = pes.PTS;
    }
  }
  AnnouncePacket(event, at, consumed);
  return true;
}

}  // namespace SPL_PVA
