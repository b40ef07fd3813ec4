/*
 * Records the packets, tables and PID streams a transport stream announces, so that tests can
 * compare them afterwards. Notify fills the lists while Feed pushes bytes through the processor.
 * RunTsSessionLike feeds the data twice and empties the unit lists in between, which keeps packet
 * offsets ascending for PacketOf's binary search.
 */
#include "spl/tests/ts_recorder.h"

#include <algorithm>

#include "spl/base_event_parser.h"
#include "spl/ts/ts_stream_pid.h"

namespace spl_test {

void TsRecorder::Notify(SPL::StreamStateHelper* source) {
  auto* transport = dynamic_cast<SPL_TS::TSTransportStream*>(source);
  if (!transport) return;
  switch (transport->GetStateValue()) {
    case SPL_TS::TransportStream_Packet: {
      auto* event = dynamic_cast<SPL::BaseEventParser<SPL_TS::TSPacketHdr>*>(source->GetEvent());
      const SPL_TS::TSPacketHdr& h = *event->GetHeader();
      const SPL_TS::TSAdaptationField* field = h.GetAdaptationField();
      const bool pcr = field && field->HasPCR();
      packets.push_back({event->GetOffset(), h.GetPID(), h.GetContinuityCounter(), h.GetPayloadUnitStartIndicator() != 0,
                         h.GetHeaderLength(), pcr, pcr ? field->PCR : 0, pcr ? field->PCR_extension : uint16_t{0}});
      break;
    }
    case SPL_TS::TransportStream_PAT:
      pats.push_back(*dynamic_cast<SPL::BaseEventParser<SPL_TS::TSTablePAT>*>(source->GetEvent())->GetHeader());
      break;
    case SPL_TS::TransportStream_PMT:
      pmts.push_back(*dynamic_cast<SPL::BaseEventParser<SPL_TS::TSTablePMT>*>(source->GetEvent())->GetHeader());
      break;
    case SPL_TS::TransportStream_NewPIDStream: {
      SPL_TS::TSStreamPIDBase* stream = transport->GetNewPIDStream();
      // A PID announced again overwrites its record here, yet gets another entry in announced.
      PidRecord& record = pids[stream->GetPID()];
      record.program = stream->GetProgramNumber();
      record.streamType = stream->GetStreamType();
      record.kind = stream->GetKind();
      record.pes = std::make_unique<MuxRecorder>();
      // The record keeps ownership and the program stream gets a plain pointer, so this recorder
      // must outlive the feeding. Other kinds of PID stream keep an empty recorder, which lets
      // ClearUnits use pes without a check.
      if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(stream)) pid->GetProgramStream().AddListener(record.pes.get());
      announced.push_back(stream->GetPID());
      break;
    }
    default:
      break;
  }
}

void TsRecorder::ClearUnits() {
  packets.clear();
  pats.clear();
  pmts.clear();
  for (auto& [pid, record] : pids) record.pes->packets.clear();
}

int64_t TsRecorder::PacketOf(int64_t offset) const {
  // Finds the first packet that starts after offset and steps back one. With packets at 0, 188 and
  // 376, offset 200 finds 376 and returns 188. An offset before the first packet, or an empty
  // list, gives -1; one past the end gives the last packet.
  auto it = std::upper_bound(packets.begin(), packets.end(), offset,
                             [](int64_t o, const TsPacketRecord& p) { return o < p.offset; });
  return it == packets.begin() ? -1 : std::prev(it)->offset;
}

SPL_PS::PSProgramStream* FollowToFinalStream(SPL::StreamStateHelper* source, SPL::BaseNotify* listener) {
  if (auto* ts = dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
    if (ts->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return nullptr;
    if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(ts->GetNewPIDStream()))
      pid->GetProgramStream().AddListener(listener);
    return nullptr;
  }
  auto* ps = dynamic_cast<SPL_PS::PSProgramStream*>(source);
  if (!ps || ps->GetStateValue() != SPL_PS::ProgramStream_NewStream || !ps->GetNewStream()) return nullptr;
  return ps;
}

void RunTsSessionLike(TSProcessor& processor, const std::vector<uint8_t>& file, TsRecorder& recorder,
                      const FeedOptions& options, size_t prescan) {
  processor.GetStream().AddListener(&recorder);
  // The default prescan of SIZE_MAX is cut to the file size here.
  Feed(processor, file.data(), std::min(prescan, file.size()), options);
  processor.GetStream().ResetDetection();
  processor.Reset();
  // The second feed starts at the first byte again, so units left from the pre-scan would be
  // counted twice.
  recorder.ClearUnits();
  Feed(processor, file.data(), file.size(), options);
}

}  // namespace spl_test
