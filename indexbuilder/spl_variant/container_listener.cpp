#include "indexbuilder/spl_variant/container_listener.h"

#include "spl/base_event_parser.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/pva/pva_stream.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/stream_state_helper.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/ts/ts_transport_stream.h"

namespace SPL_INDEX {

// Units are told apart by their header tag: comparing it costs a pointer
// compare, while a run-time type check of the announcing stream compares
// type names across the library boundary.
void ContainerListener::Notify(SPL::StreamStateHelper* source) {
  if (!source) return;
  const int32_t state = source->GetState();
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) {
    OnStructural(source, state);
    return;
  }
  const void* tag = event->GetHeaderTag();
  // Heard already through OnTsPacket (this walk is for other listeners).
  if (tag == SPL::BaseEventParser<SPL_TS::TSPacketHdr>::Tag()) return;
  OnUnit(source, state, event, tag);
}

void ContainerListener::OnNewPid(SPL_TS::TSStreamPID& pid) { pid.GetProgramStream().AddListener(this); }

void ContainerListener::OnStructural(SPL::StreamStateHelper* source, int32_t state) {
  if (auto* ps = dynamic_cast<SPL_PS::PSProgramStream*>(source)) {
    if (state == SPL_PS::ProgramStream_NewStream) OnNewStream(ps->GetNewStream());
  } else if (auto* ss = dynamic_cast<SPL_SS::SSSystemStream*>(source)) {
    if (state == SPL_SS::SystemStream_NewStream) OnNewStream(ss->GetNewStream());
  } else if (auto* pva = dynamic_cast<SPL_PVA::PVAStream*>(source)) {
    if (state == SPL_PVA::PVAStream_NewStream) OnNewStream(pva->GetNewStream());
  } else if (auto* ts = dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
    if (state != SPL_TS::TransportStream_NewPIDStream) return;
    if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(ts->GetNewPIDStream())) OnNewPid(*pid);
  }
}

}  // namespace SPL_INDEX
