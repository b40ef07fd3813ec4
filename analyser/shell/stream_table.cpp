/*
 * Finds the streams of a multiplex, groups those of a transport stream into programmes and writes
 * the labels of the tree. BuildStreamTable scans the start of the store and adds a stream once a
 * packet of it is directly followed by payload it can name. GroupPrograms then takes the finished
 * table and matches its PIDs against the PMTs of the store; its nodes hold indices into the
 * table's entries, so the entries must keep their order afterwards. Both hold the store's lock for
 * the whole of their loops, which index up to a count read once.
 */
#include "analyser/shell/stream_table.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "analyser/shell/multiplex_fields.h"
#include "spl/ts/ts_packet_hdr.h"

namespace {

using Kind = CAnalysisSession::StreamKind;

constexpr uint8_t kPaddingStreamId = 0xBE;
constexpr int kPidCount = SPL_TS::kPIDCount;

// Kinds that belong to the multiplex itself: standing after a packet, they say nothing about the
// format of its payload.
bool IsContainerKind(int32_t kind) {
  switch (kind) {
    case kKindTSPacket:
    case kKindPSPesPacket:
    case kKindPSPackHeader:
    case kKindTSTablePMT:
    case kKindTSTablePAT:
    case kKindSSPacket:
    case kKindSSPack:
    case kKindSysHeader:
      return true;
    default:
      return false;
  }
}

bool IsMpegVideoKind(int32_t kind) {
  switch (kind) {
    case kKindVESSeqHdr:
    case kKindVESSeqExt:
    case kKindVESGop:
    case kKindVESSeqDisplayExt:
    case kKindVESPictureHdr:
    case kKindVESPictureCodingExt:
    case kKindVESUserData:
      return true;
    default:
      return false;
  }
}

// The streams (PID and stream_id; PID 0 outside transport streams) in whose
// payload a sequence extension, sequence display extension or picture
// coding extension lies among the scanned elements: MPEG-2 rather than
// MPEG-1 video.
std::set<std::pair<uint16_t, uint8_t>> FindMpeg2Streams(const CElementStore& store, Kind kind, int64_t limit) {
  // Each extension is credited to the latest PID and stream_id seen before it. In a transport
  // stream, PID 0x100, then a PES packet 0xE0, then a sequence extension records {0x100, 0xE0}.
  std::set<std::pair<uint16_t, uint8_t>> found;
  uint16_t pid = 0;
  uint8_t streamId = 0;
  for (int64_t i = 0; i < limit; ++i) {
    store.Peek(i, [&](const CSyntaxElement& e) {
      switch (e.Kind()) {
        case kKindTSPacket:
          if (const auto* packet = TransportPacketOf(e)) pid = packet->GetPID();
          break;
        case kKindPSPesPacket:
          if (const auto* pes = PesPacketOf(e); pes && kind != CAnalysisSession::kStreamSystem)
            streamId = pes->stream_id;
          break;
        case kKindSSPacket:
          if (const auto* packet = SystemPacketOf(e); packet && kind == CAnalysisSession::kStreamSystem)
            streamId = packet->stream_id;
          break;
        case kKindVESSeqExt:
        case kKindVESPictureCodingExt:
        case kKindVESSeqDisplayExt:
          found.emplace(kind == CAnalysisSession::kStreamTransport ? pid : 0, streamId);
          break;
        default:
          break;
      }
    });
  }
  return found;
}

// The flag matters for MPEG video kinds only. A kind without a name of its own still gives "ES",
// so its stream is listed all the same.
std::string DescribeFormat(int32_t kind, bool mpeg2) {
  if (IsMpegVideoKind(kind)) return mpeg2 ? "ES (MPEG-2 Video)" : "ES (MPEG-1 Video)";
  switch (kind) {
    case kKindH264SEI:
    case kKindH264Slice:
    case kKindH264PictParSet:
    case kKindH264SeqParSet:
    case kKindH264AccessUD:
    case kKindH264Filler:
      return "ES (H264/AVC)";
    case kKindAC3Frame: return "ES (AC3)";
    case kKindAACFrame: return "ES (AAC)";
    case kKindAESFrame: return "ES (Audio)";
    case kKindLPCMFrame: return "ES (LPCM)";
    case kKindSUBPicture: return "SUB Picture";
    default: return "ES";
  }
}

}  // namespace

bool StreamTable::IsMultiplex() const {
  return kind == CAnalysisSession::kStreamSystem || kind == CAnalysisSession::kStreamProgram ||
         kind == CAnalysisSession::kStreamTransport;
}

bool StreamTable::IsListed(uint16_t key, uint8_t streamId, uint8_t subStreamId) const {
  // Padding counts as listed already, which keeps BuildStreamTable from ever adding it.
  if (streamId == kPaddingStreamId) return true;
  return std::any_of(entries.begin(), entries.end(), [&](const StreamEntry& e) {
    return e.key == key && e.streamId == streamId && e.subStreamId == subStreamId;
  });
}

bool StreamTable::HasKey(uint16_t key) const {
  return std::any_of(entries.begin(), entries.end(), [&](const StreamEntry& e) { return e.key == key; });
}

bool StreamTable::HasStreamId(uint8_t streamId) const {
  return std::any_of(entries.begin(), entries.end(), [&](const StreamEntry& e) { return e.streamId == streamId; });
}

// One key per entry in table order, so a PID carrying two streams appears twice.
std::vector<uint16_t> StreamTable::Keys() const {
  std::vector<uint16_t> keys;
  keys.reserve(entries.size());
  for (const StreamEntry& e : entries) keys.push_back(e.key);
  return keys;
}

// Example: a TS packet of PID 0x100 with the unit start flag, a PES packet 0xE0 and a sequence
// header give the entry {0x100, 0xE0, 0}, described as MPEG-2 if an extension was found for that
// pair and as MPEG-1 otherwise. Other kinds of file return an empty table that carries just the
// kind.
StreamTable BuildStreamTable(const CElementStore& store, CAnalysisSession::StreamKind kind) {
  StreamTable table;
  table.kind = kind;
  if (!table.IsMultiplex()) return table;
  const bool transport = kind == CAnalysisSession::kStreamTransport;

  std::lock_guard lock(store.Lock());
  const int64_t count = store.Count();
  const int64_t limit = std::min(count, StreamTable::kScanLimit);
  // Filled when the first video stream turns up and reused for later ones, so a file without MPEG
  // video is spared the second scan.
  std::optional<std::set<std::pair<uint16_t, uint8_t>>> mpeg2;

  for (int64_t i = 0; i < limit; ++i) {
    const int32_t k = store.GetKind(i);
    // The position is the number of streams listed before the first PAT or PMT: 2 means that two
    // streams came earlier.
    if (transport && !table.hasPsi && (k == kKindTSTablePAT || k == kKindTSTablePMT)) {
      table.hasPsi = true;
      table.psiPosition = table.entries.size();
    }

    bool isPacket = false;
    uint8_t streamId = 0;
    uint8_t subStreamId = 0;
    store.Peek(i, [&](const CSyntaxElement& e) {
      if (const auto* pes = PesPacketOf(e)) {
        streamId = pes->stream_id;
        if (kind == CAnalysisSession::kStreamProgram) subStreamId = pes->sub_stream_id;
        isPacket = true;
      } else if (const auto* packet = SystemPacketOf(e)) {
        streamId = packet->stream_id;
        isPacket = true;
      }
    });
    // The first element has none before it to take a PID from, so it is passed over.
    if (!isPacket || i == 0) continue;

    // A transport stream's packet is keyed by the PID of the TS packet that
    // starts it.
    uint16_t key = streamId;
    // In a transport stream the packet counts only when a TS packet stands directly before it. If
    // a PAT lies between them, the stream waits for a later packet.
    bool keyed = !transport;
    store.Peek(i - 1, [&](const CSyntaxElement& before) {
      if (before.Kind() != kKindTSPacket) return;
      const auto* packet = TransportPacketOf(before);
      key = packet && packet->GetPayloadUnitStartIndicator() ? packet->GetPID() : 0;
      keyed = true;
    });
    if (!keyed || table.IsListed(key, streamId, subStreamId)) continue;

    // The format is named by the element after the packet: the stream waits
    // until a packet of it is directly followed by a header of its payload.
    if (i + 1 >= count) continue;
    const int32_t after = store.GetKind(i + 1);
    if (IsContainerKind(after)) continue;
    // A full table does not end the loop, because the first PAT or PMT may still lie ahead.
    if (table.entries.size() >= StreamTable::kMaxStreams) continue;

    bool isMpeg2 = false;
    if (IsMpegVideoKind(after)) {
      if (!mpeg2) mpeg2 = FindMpeg2Streams(store, kind, limit);
      // The PID must be 0 outside transport streams, as FindMpeg2Streams stores it, or the lookup
      // would miss.
      isMpeg2 = mpeg2->count({transport ? key : uint16_t{0}, streamId}) != 0;
    }
    table.entries.push_back(StreamEntry{key, streamId, subStreamId, DescribeFormat(after, isMpeg2)});
  }
  return table;
}

// Returns no nodes unless the table is a transport stream's with at least one entry.
std::vector<ProgramNode> GroupPrograms(const CElementStore& store, const StreamTable& table) {
  std::vector<ProgramNode> nodes;
  if (table.kind != CAnalysisSession::kStreamTransport || table.entries.empty()) return nodes;

  // The first PMT that lists each PID of the table, found in one pass.
  struct FirstPmt {
    const SPL_TS::TSTablePMT* pmt = nullptr;
  };
  std::array<FirstPmt, kPidCount> firstPmt{};
  std::array<bool, kPidCount> wanted{};
  // Counts distinct PIDs, not streams: three streams on two PIDs give 2. At zero the pass ends
  // early; a PID that no PMT lists makes it run through the whole store.
  size_t missing = 0;
  for (const StreamEntry& e : table.entries) {
    const uint16_t pid = e.key & (kPidCount - 1);
    if (!wanted[pid]) ++missing;
    wanted[pid] = true;
  }
  std::lock_guard lock(store.Lock());
  const int64_t count = store.Count();
  for (int64_t i = 0; i < count && missing > 0; ++i) {
    // A PMT's table is kept by the store until it is cleared: its pointer
    // stays valid after the element made to read it is gone, and reading it
    // needs no memory.
    if (store.GetKind(i) != kKindTSTablePMT) continue;
    const SPL_TS::TSTablePMT* pmt = nullptr;
    store.Peek(i, [&](const CSyntaxElement& element) { pmt = PmtOf(element); });
    if (!pmt) continue;
    for (const auto& entry : pmt->entries) {
      const uint16_t pid = entry.elementary_PID & (kPidCount - 1);
      if (wanted[pid] && !firstPmt[pid].pmt) {
        firstPmt[pid].pmt = pmt;
        --missing;
      }
    }
  }

  // Each stream not yet placed opens a node with its PMT's streams; a
  // stream listed by several programmes ends under the last of them.
  const size_t n = table.entries.size();
  // Example: if the first PMT lists streams 0 and 1 and another lists stream 2, then 0 opens node
  // 0 and takes 1 along, 1 is skipped, and 2 opens node 1.
  std::vector<int> nodeOf(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (nodeOf[i] >= 0) continue;
    const int node = static_cast<int>(nodes.size());
    nodes.push_back(ProgramNode{fmt::sprintf("Program  #%d", node + 1), true, {}});
    nodeOf[i] = node;
    const SPL_TS::TSTablePMT* pmt = firstPmt[table.entries[i].key & (kPidCount - 1)].pmt;
    // The first unplaced stream without a PMT gets a node that is not counted and ends the
    // grouping. Streams after it keep the node they already have, or none.
    if (!pmt) {
      nodes.back().counted = false;
      break;
    }
    // The programme is named by the PMT's own program_number.
    if (pmt->program_number != 0) nodes.back().name = fmt::sprintf("Program #%d", pmt->program_number);
    for (size_t j = i + 1; j < n; ++j) {
      const bool listed = std::any_of(pmt->entries.begin(), pmt->entries.end(),
                                      [&](const auto& entry) { return entry.elementary_PID == table.entries[j].key; });
      if (listed) nodeOf[j] = node;
    }
  }
  // Filled only now, since a later programme may have taken a stream over. Each placed stream thus
  // stands in one node, in table order, and a node always keeps the stream that opened it, because
  // only streams after the opener are reassigned.
  for (size_t i = 0; i < n; ++i)
    if (nodeOf[i] >= 0) nodes[static_cast<size_t>(nodeOf[i])].streams.push_back(i);
  return nodes;
}

std::string RootItemText(CAnalysisSession::StreamKind kind) {
  switch (kind) {
    case CAnalysisSession::kStreamNone: return std::string();
    case CAnalysisSession::kStreamProgram: return "Program stream";
    case CAnalysisSession::kStreamTransport: return "Transport stream";
    case CAnalysisSession::kStreamSystem: return "System stream";
    default: return "Elementary stream";
  }
}

// PID 256 gives "TS (PID = 0x100(256))".
std::string TransportItemText(uint16_t pid) { return fmt::sprintf("TS (PID = 0x%X(%ld))", pid, pid); }

// A sub-stream of 0 is left out. Stream 0xBD with sub-stream 0x80 gives "PES (ID = 0xBD(189)
// 0x80(128))".
std::string PesItemText(uint8_t streamId, uint8_t subStreamId) {
  const std::string sub = subStreamId != 0 ? fmt::sprintf(" 0x%X(%d)", subStreamId, subStreamId) : std::string();
  return fmt::sprintf("PES (ID = 0x%X(%d)%s)", streamId, streamId, sub);
}

std::string SystemItemText(uint8_t streamId) { return fmt::sprintf("SES (ID = 0x%X(%d))", streamId, streamId); }
