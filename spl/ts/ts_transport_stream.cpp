#include "spl/ts/ts_transport_stream.h"

#include <algorithm>
#include <vector>

#include "spl/es_kind.h"

namespace SPL_TS {

namespace {
SPL::BaseRelation* NodeOf(TSStreamPIDBase* stream) { return dynamic_cast<SPL::BaseRelation*>(stream); }
}  // namespace

TSTransportStream::~TSTransportStream() {
  std::vector<SPL::BaseRelation*> children;
  for (TSStreamPIDBase* stream : pidStreams_)
    if (SPL::BaseRelation* node = NodeOf(stream)) children.push_back(node);
  for (SPL::BaseRelation* child : children) child->Release();
}

void TSTransportStream::RemoveChild(SPL::BaseRelation* child) {
  for (TSStreamPIDBase*& stream : pidStreams_)
    if (stream && NodeOf(stream) == child) stream = nullptr;
  if (newPIDStream_ && NodeOf(newPIDStream_) == child) newPIDStream_ = nullptr;
  BaseStream::RemoveChild(child);
}

void TSTransportStream::Flush() {
  for (TSStreamPIDBase* stream : pidStreams_)
    if (stream) stream->Flush();
}

bool TSTransportStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* packet = SPL::HeaderEventOf<TSPacketHdr>(event)) return OnPacket(packet, result);
  return false;
}

void TSTransportStream::Reset() {
  for (TSStreamPIDBase* stream : pidStreams_)
    if (stream) stream->Reset();
  counters_ = MakeCounters();
  ResetSections();
}

int32_t TSTransportStream::CheckContinuity(const TSPacketHdr& header) {
  const uint16_t pid = header.GetPID();
  if (pid == kNullPID) return 0;
  const int32_t counter = header.GetContinuityCounter();
  const int32_t old = counters_[pid];
  counters_[pid] = static_cast<int8_t>(counter);
  if (old < 0) return 0;
  if (old == counter) return 2;
  return ((old + 1) & 0x0F) != counter ? 1 : 0;
}

bool TSTransportStream::OnPacket(SPL::BaseEventParser<TSPacketHdr>* event, SPL::EventResult* result) {
  Announce(TransportStream_Packet, event);
  const TSPacketHdr& header = *event->GetHeader();
  result->consumed = header.packet_size;
  const int32_t continuity = CheckContinuity(header);
  if (continuity == 2) return true;
  const bool discontinuity = continuity == 1;
  const uint16_t pid = header.GetPID();
  TSStreamPIDBase* stream = pidStreams_[pid];
  const int64_t payloadOffset = event->GetOffset() + header.GetHeaderLength();

  if (IsTablePID(pid)) {
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    if (ProcessSection(*event, &payload, &size) && stream)
      stream->OnPayloadStart(payloadOffset, payload, size, true);
    return true;
  }
  if (header.GetPIDClass() != PIDClass_Data || !header.HasPayload()) return true;
  if (!stream) {
    stream = CreatePIDStreamFromPMT(pid);
    if (!stream) return true;
  }
  stream->OnPacket(event->GetOffset(), event->GetData(), std::min<uint32_t>(event->GetSize(), header.packet_size));
  const int32_t size = header.GetPayloadSize();
  if (size <= 0) return true;
  const uint8_t* payload = event->GetData() + header.GetHeaderLength();
  if (header.GetPayloadUnitStartIndicator())
    stream->OnPayloadStart(payloadOffset, payload, static_cast<uint32_t>(size), discontinuity);
  else
    stream->OnPayload(payloadOffset, payload, static_cast<uint32_t>(size), discontinuity);
  return true;
}

bool TSTransportStream::IsSupportedStreamType(uint8_t streamType, const TSTablePMTDescriptors& descriptors) const {
  switch (streamType) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x12:
    case 0x13:
    case 0x1B:
    case 0x81:
      return true;
    case 0x06:
      return descriptors.Has(PMTDescriptor_BSSD) || descriptors.Has(PMTDescriptor_AC3) ||
             descriptors.Has(PMTDescriptor_DVBSubtitling);
    default:
      return false;
  }
}

int32_t TSTransportStream::KindOf(const TSTablePMTDescriptors& descriptors) {
  if (descriptors.Has(PMTDescriptor_AC3)) return SPL::ESKind_AC3;
  if (descriptors.Has(PMTDescriptor_BSSD)) return SPL::ESKind_AES3;
  if (descriptors.Has(PMTDescriptor_DVBSubtitling)) return SPL::ESKind_DVBSubtitle;
  return SPL::ESKind_None;
}

TSStreamPIDBase* TSTransportStream::CreatePIDStreamFromPMT(uint16_t pid) {
  pid &= 0x1FFF;
  // PAT, CAT, the reserved PIDs and null packets carry no elementary
  // stream, nor do the PIDs of tables (object descriptor sections).
  if (pid < 16 || pid == kNullPID || IsTablePID(pid) || unlisted_[pid]) return nullptr;
  const TSTablePMT::Entry* entry = FindPMTEntry(pid);
  TSTablePMTDescriptors descriptors;
  if (entry) descriptors.Parse(entry->descriptors.data(), static_cast<uint32_t>(entry->descriptors.size()));
  if (!entry || !IsSupportedStreamType(entry->stream_type, descriptors)) {
    unlisted_[pid] = true;
    return nullptr;
  }
  TSStreamPIDBase* stream = CreatePIDStream(pid, FindProgramOfPID(pid), entry->stream_type, KindOf(descriptors));
  if (stream) OnNewPIDStream(stream);
  return stream;
}

TSStreamPIDBase* TSTransportStream::CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                                    int32_t kind) {
  auto* stream = new TSStreamPID(pid, programNumber, streamType, kind);
  if (!stream) return nullptr;
  stream->SetStreamID(SPL::StreamID(programNumber, 0, 0, pid, true), streamType, kind);
  if (detectionEnded_) stream->SetLateDetection(true);
  AddChild(stream);
  return stream;
}

void TSTransportStream::OnNewPIDStream(TSStreamPIDBase* stream) {
  pidStreams_[stream->GetPID() & 0x1FFF] = stream;
  newPIDStream_ = stream;
  Announce(TransportStream_NewPIDStream, nullptr);
}

void TSTransportStream::OnPAT(TSTablePAT* pat) {
  TSTableSupervisor::OnPAT(pat);
  SPL::BaseEventParser<TSTablePAT> event(pat);
  event.Set(0, nullptr, 0, false);
  Announce(TransportStream_PAT, &event);
}

void TSTransportStream::OnPMT(TSTablePMT* pmt) {
  TSTableSupervisor::OnPMT(pmt);
  unlisted_.reset();
  for (const TSTablePMT::Entry& entry : pmt->entries)
    if (!pidStreams_[entry.elementary_PID]) CreatePIDStreamFromPMT(entry.elementary_PID);
  SPL::BaseEventParser<TSTablePMT> event(pmt);
  event.Set(0, nullptr, 0, false);
  Announce(TransportStream_PMT, &event);
}

bool TSTransportStream::IsDetected(bool any) {
  bool one = false;
  bool all = true;
  bool some = false;
  for (TSStreamPIDBase* stream : pidStreams_) {
    // A PID that became a table PID after its stream was made carries no PES.
    if (!stream || IsTablePID(stream->GetPID())) continue;
    some = true;
    const bool detected = stream->IsDetected(any);
    one |= detected;
    all &= detected;
  }
  if (!some) return false;
  if (any) return one;
  if (!all) return false;
  // Every program of the PAT has its PMT, and every PID they list that the
  // library parses has its stream.
  if (!GetPAT().IsValid()) return false;
  for (const TSTablePAT::Program& program : GetPAT().programs) {
    if (program.program_number == 0) continue;
    const auto it = GetPMTs().find(program.PID);
    if (it == GetPMTs().end()) return false;
    for (const TSTablePMT::Entry& entry : it->second->entries) {
      if (IsTablePID(entry.elementary_PID) || pidStreams_[entry.elementary_PID]) continue;
      TSTablePMTDescriptors descriptors;
      descriptors.Parse(entry.descriptors.data(), static_cast<uint32_t>(entry.descriptors.size()));
      if (IsSupportedStreamType(entry.stream_type, descriptors)) return false;
    }
  }
  return true;
}

void TSTransportStream::ResetDetection() {
  detectionEnded_ = true;
  for (TSStreamPIDBase* stream : pidStreams_)
    if (stream) stream->ResetDetection();
}

}  // namespace SPL_TS
