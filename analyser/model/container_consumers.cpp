/*
 * Turns what a demultiplexer announces into entries of the session's element list. Each Notify
 * takes the same path: check the source, read the state, give a newly found stream its consumer,
 * and otherwise, when elements are wanted, pass on the current event's header with the event's
 * offset. Transport packets are first tried as a single word and fall back to a record, while
 * tables are listed through snapshots and carry no position.
 */
#include "analyser/model/container_consumers.h"

#include <utility>

#include "analyser/model/container_elements.h"
#include "analyser/model/elementary_consumers.h"
#include "analyser/model/ts_packet_record.h"
#include "analyser/model/ts_elements.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/ts/ts_transport_stream.h"

// The stream is cast to the helper base before the comparison, so both sides are addresses of the
// same base subobject. Until Listen has run, stream_ is null and no source matches.
template <class Stream>
Stream* CMultiplexConsumer<Stream>::Source(SPL::StreamStateHelper* source) const {
  return source && stream_ && source == static_cast<SPL::StreamStateHelper*>(stream_) ? stream_ : nullptr;
}

void CPSConsumer::Notify(SPL::StreamStateHelper* source) {
  using namespace SPL_PS;
  PSProgramStream* program = Source(source);
  if (!program) return;
  const E_ProgramStreamState state = program->GetStateValue();
  // Handled before the MakesElements test: a new stream must get its consumer even when this one
  // lists nothing, and the announcement itself makes no element.
  if (state == ProgramStream_NewStream) {
    if (PSPESStream* stream = program->GetNewStream())
      AttachElementaryConsumer(Session(), stream->GetInnerStream(), false);
    return;
  }
  if (!MakesElements()) return;
  SPL::BaseEvent* event = program->GetEvent();
  if (!event) return;
  switch (state) {
    case ProgramStream_PesPacket:
      // Each PID's program stream has a consumer of its own, so pesBases_ is not shared between
      // the PES layers of different PIDs.
      if (const auto* h = HeaderOf<PSPesPacket>(event))
        EmitRecord(element_record::kPesPacket, event->GetOffset(), {}, pesBases_, *h);
      break;
    case ProgramStream_PackHeader:
      if (const auto* h = HeaderOf<PSPackHeader>(event)) Emit<CPSPackHeaderElement>(event->GetOffset(), *h);
      break;
    case ProgramStream_SystemHeader:
      if (const auto* h = HeaderOf<PSSysPackHeader>(event)) Emit<CPSSysPackHeaderElement>(event->GetOffset(), *h);
      break;
    default: break;
  }
}

void CSSConsumer::Notify(SPL::StreamStateHelper* source) {
  using namespace SPL_SS;
  SSSystemStream* system = Source(source);
  if (!system) return;
  const E_SystemStreamState state = system->GetStateValue();
  if (state == SystemStream_NewStream) {
    if (SSESStream* stream = system->GetNewStream())
      AttachElementaryConsumer(Session(), stream->GetInnerStream(), true);
    return;
  }
  if (!MakesElements()) return;
  SPL::BaseEvent* event = system->GetEvent();
  if (!event) return;
  switch (state) {
    case SystemStream_Packet:
      if (const auto* h = HeaderOf<SSHdrPacket>(event)) Emit<CSSHdrPacketElement>(event->GetOffset(), *h);
      break;
    case SystemStream_PackHeader:
      if (const auto* h = HeaderOf<SSHdrPack>(event)) Emit<CSSHdrPackElement>(event->GetOffset(), *h);
      break;
    case SystemStream_SystemHeader:
      // The system header of an MPEG-1 stream arrives in the program stream's header class, so the
      // event is asked for that type although the element belongs to the system stream.
      if (const auto* h = HeaderOf<SPL_PS::PSSysPackHeader>(event))
        Emit<CSSSysPackHeaderElement>(event->GetOffset(), *h);
      break;
    default: break;
  }
}

void CTSConsumer::EmitPacket(int64_t position, const SPL_TS::TSPacketHdr& h) {
  CElementStore* store = Session().GetElementStore();
  if (!store) return;
  // Zero from Pack means that the packet cannot be a word. Once there is a word, a failed staging
  // is reported as lack of memory and no record is tried in its place.
  if (const uint64_t word = ts_packet_record::Pack(position, h)) {
    if (!store->StagePacketWord(position, word)) Session().NoteOutOfMemory();
    return;
  }
  EmitRecord(element_record::kTSPacket, position, {}, packetBases_, h);
}

template <class Table>
void CTSConsumer::EmitTable(element_record::Type type, const Table& table) {
  // Without a snapshot there is nothing for a record to name, so the table is left out and the
  // session is told.
  if (const auto snapshot = tables_.Of(table))
    EmitKept(type, CSyntaxElement::kNoPosition, snapshot);
  else
    Session().NoteOutOfMemory();
}

void CTSConsumer::Notify(SPL::StreamStateHelper* source) {
  using namespace SPL_TS;
  TSTransportStream* transport = Source(source);
  if (!transport) return;
  const E_TransportStreamState state = transport->GetStateValue();
  if (state == TransportStream_NewPIDStream) {
    // A PID stream of another class makes the cast null and gets no consumer here.
    if (auto* pid = dynamic_cast<TSStreamPID*>(transport->GetNewPIDStream()))
      if (CPSConsumer* consumer = Session().MakeConsumer<CPSConsumer>()) consumer->Listen(pid->GetProgramStream());
    return;
  }
  if (!MakesElements()) return;
  SPL::BaseEvent* event = transport->GetEvent();
  if (!event) return;
  switch (state) {
    case TransportStream_Packet:
      if (const auto* h = HeaderOf<TSPacketHdr>(event)) EmitPacket(event->GetOffset(), *h);
      break;
    // A table is announced once its last packet has been; it belongs to no
    // byte, and the store puts it after that packet.
    case TransportStream_PAT:
      if (const auto* h = HeaderOf<TSTablePAT>(event)) EmitTable(element_record::kTSTablePAT, *h);
      break;
    case TransportStream_PMT:
      if (const auto* h = HeaderOf<TSTablePMT>(event)) EmitTable(element_record::kTSTablePMT, *h);
      break;
    default: break;
  }
}
