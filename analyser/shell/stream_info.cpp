#include "analyser/shell/stream_info.h"

#include <fmt/printf.h>

#include <vector>

#include "analyser/model/text_format.h"
#include "analyser/shell/multiplex_fields.h"
#include "spl/ts/ts_packet_hdr.h"

namespace {

constexpr uint8_t kPrivateStream2 = 0xBF;

// The bytes of a packet after its header: its whole size less the header,
// none when it has no length.
int64_t PayloadAfterHeader(uint32_t packetSize, uint32_t headerSize) {
  return packetSize > headerSize ? int64_t{packetSize} - headerSize : 0;
}

// Packs and PES headers are no payload: the share they take is what the
// bytes parsed less the payload leaves.
int64_t ProgramPayload(const CElementStore& store, const StreamTable& table) {
  int64_t sum = 0;
  store.ForEach([&](int64_t, const CSyntaxElement& e) {
    if (const auto* pes = PesPacketOf(e); pes && table.HasStreamId(pes->stream_id))
      sum += PayloadAfterHeader(pes->GetPacketSize(), pes->header_size);
  });
  return sum;
}

int64_t SystemPayload(const CElementStore& store, const StreamTable& table) {
  int64_t sum = 0;
  store.ForEach([&](int64_t, const CSyntaxElement& e) {
    if (const auto* packet = SystemPacketOf(e); packet && table.HasStreamId(packet->stream_id))
      sum += PayloadAfterHeader(packet->GetPacketSize(), packet->header_size);
  });
  return sum;
}

int64_t TransportPayload(const CElementStore& store, const StreamTable& table) {
  std::vector<bool> listed(SPL_TS::kPIDCount, false);
  for (const StreamEntry& s : table.entries) listed[s.key & (SPL_TS::kPIDCount - 1)] = true;
  int64_t sum = 0;
  bool startsPes = false;  // the previous element was a packet that starts a unit
  store.ForEach([&](int64_t, const CSyntaxElement& e) {
    // A PAT or PMT is inserted after the packet that follows its own, so it
    // may stand between a start packet and the PES packet it starts.
    if (e.Kind() == kKindTSTablePAT || e.Kind() == kKindTSTablePMT) return;
    const CTSPacketHeaderCopy* packet = TransportPacketOf(e);
    if (!packet) {
      // The PES header that a start packet's payload begins with.
      if (startsPes)
        if (const auto* pes = PesPacketOf(e))
          sum -= pes->stream_id == kPrivateStream2 ? 6 : pes->PES_header_data_length + 9;
      startsPes = false;
      return;
    }
    if (listed[packet->GetPID()] && packet->HasPayload()) sum += static_cast<uint8_t>(packet->GetPayloadSize());
    startsPes = packet->GetPayloadUnitStartIndicator() != 0;
  });
  return sum;
}

}  // namespace

std::string StreamInfoText(int64_t fileSize, const std::string& streamType, const std::string& overhead,
                           int64_t elementCount) {
  return "FileSize:    \t" + FormatGroupedNumber(fileSize) + "\n" +  //
         "StreamType:\t" + streamType + "\n" +                        //
         "OverHead:\t" + overhead + "\n" +                            //
         "CountPackets:\t" + FormatGroupedNumber(elementCount);
}

std::optional<std::string> OverheadText(const CElementStore& store, const StreamTable& table, int64_t bytesParsed) {
  int64_t payload = 0;
  switch (table.kind) {
    case CAnalysisSession::kStreamProgram: payload = ProgramPayload(store, table); break;
    case CAnalysisSession::kStreamSystem: payload = SystemPayload(store, table); break;
    case CAnalysisSession::kStreamTransport: payload = TransportPayload(store, table); break;
    default: return std::nullopt;
  }
  const int64_t overhead = bytesParsed - payload;
  std::string text = FormatGroupedNumber(overhead);
  if (bytesParsed != 0) text += fmt::sprintf(" (%3.2f %%)", static_cast<double>(overhead) * 100.0 / bytesParsed);
  return text;
}
