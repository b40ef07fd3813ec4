/*
 * Sets the visible, marked and open flags of the store's elements from the tree's check boxes or
 * from the kind of one clicked element. ApplyStreamChecks chooses by the table's kind between a
 * transport pass and one shared by program and system streams. Both passes carry the latest
 * packet's stream from element to element, so they rely on ForEach visiting the elements in file
 * order.
 */
#include "analyser/shell/stream_filter.h"

#include <unordered_map>

#include "analyser/shell/multiplex_fields.h"
#include "spl/ts/ts_packet_hdr.h"

namespace {

constexpr int kPidCount = SPL_TS::kPIDCount;

// The flags of an element a rule has decided.
void Decide(CSyntaxElement& element, bool visible) {
  element.SetVisible(visible);
  element.SetMarked(true);
}

// Clears the mark too, so that one set by an earlier pass does not outlive the rule behind it.
void Undecided(CSyntaxElement& element) {
  element.SetVisible(false);
  element.SetMarked(false);
}

// Example with a listed PID: a TS packet takes level 0, a PAT after it follows PSI, the PES packet
// then takes level 1 and the video header behind it level 2.
void ApplyTransportChecks(CElementStore& store, const StreamTable& table, const TreeChecks& checks) {
  // Several streams of one PID: the last of them decides, as when the
  // streams' rules run one after another.
  std::vector<int> entryOfPid(kPidCount, -1);
  for (size_t i = 0; i < table.entries.size(); ++i)
    entryOfPid[table.entries[i].key & (kPidCount - 1)] = static_cast<int>(i);
  const bool psiShown = table.hasPsi && checks.psi;

  // Until the first TS packet is read, elements are looked up under PID 0.
  uint16_t lastPid = 0;
  int startedBy = -1;  // stream whose TS packet may start the next PES packet
  const int64_t count = store.Count();
  store.ForEach([&](int64_t index, CSyntaxElement& e) {
    const int32_t kind = e.Kind();
    if (startedBy >= 0 && kind != kKindTSTablePAT && kind != kKindTSTablePMT) {
      if (kind == kKindPSPesPacket) {
        Decide(e, checks.streams[static_cast<size_t>(startedBy)][1]);
        startedBy = -1;
        return;
      }
      // Anything else ends the wait for a PES packet and is then judged by its own kind below.
      startedBy = -1;
    }
    switch (kind) {
      case kKindTSPacket: {
        const auto* packet = TransportPacketOf(e);
        if (!packet) break;
        lastPid = packet->GetPID();
        const int entry = entryOfPid[lastPid];
        if (entry < 0) {
          Decide(e, checks.root);
          return;
        }
        Decide(e, checks.streams[static_cast<size_t>(entry)][0]);
        if (index != count - 1) startedBy = entry;
        return;
      }
      // Without PSI in the table a PMT is still decided, as hidden, whereas a PAT falls through to
      // Undecided.
      case kKindTSTablePMT:
        Decide(e, psiShown);
        return;
      case kKindTSTablePAT:
        if (!table.hasPsi) break;
        Decide(e, checks.psi);
        return;
      // Reached by a PES packet only when no listed TS packet directly started it.
      case kKindPSPesPacket:
      case kKindPSPackHeader:
        break;
      default:
        if (index == 0) break;
        if (const int entry = entryOfPid[lastPid]; entry >= 0) {
          Decide(e, checks.streams[static_cast<size_t>(entry)][2]);
          return;
        }
        break;
    }
    Undecided(e);
  });
}

// Program and system streams: `packetKind` is the packet that names the
// stream of the elements after it, `packKind` the pack header.
void ApplyPacketChecks(CElementStore& store, const StreamTable& table, const TreeChecks& checks, int32_t packetKind,
                       int32_t packKind) {
  // The key holds the stream_id in its high byte: 0xBD with sub-stream 0x80 gives 0xBD80. A
  // repeated key keeps its first entry, as emplace does not overwrite.
  std::unordered_map<uint16_t, int> entryOf;
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const StreamEntry& s = table.entries[i];
    entryOf.emplace(static_cast<uint16_t>(s.streamId << 8 | s.subStreamId), static_cast<int>(i));
  }
  const bool program = packetKind == kKindPSPesPacket;

  int current = -1;  // stream of the latest packet; -1 when it is not listed
  store.ForEach([&](int64_t, CSyntaxElement& e) {
    const int32_t kind = e.Kind();
    // These leave `current` alone, so elements after a pack still belong to the packet before it.
    if (kind == packKind || kind == kKindSysHeader) {
      Decide(e, checks.root);
      return;
    }
    if (kind == packetKind) {
      uint8_t streamId = 0;
      uint8_t subStreamId = 0;
      if (program) {
        const auto* pes = PesPacketOf(e);
        if (pes) streamId = pes->stream_id, subStreamId = pes->sub_stream_id;
      } else if (const auto* packet = SystemPacketOf(e)) {
        streamId = packet->stream_id;
      }
      const auto found = entryOf.find(static_cast<uint16_t>(streamId << 8 | subStreamId));
      // An unlisted packet resets the stream, so its payload is hidden rather than credited to the
      // previous one.
      current = found != entryOf.end() ? found->second : -1;
      Decide(e, current >= 0 ? checks.streams[static_cast<size_t>(current)][0] : checks.root);
      return;
    }
    if (current >= 0) {
      Decide(e, checks.streams[static_cast<size_t>(current)][1]);
      return;
    }
    Undecided(e);
  });
}

}  // namespace

// The checks are indexed by position in the table's entries, so a tree with a different number of
// streams changes nothing.
void ApplyStreamChecks(CElementStore& store, const StreamTable& table, const TreeChecks& checks) {
  if (store.Count() == 0 || checks.streams.size() != table.entries.size()) return;
  switch (table.kind) {
    case CAnalysisSession::kStreamTransport:
      ApplyTransportChecks(store, table, checks);
      break;
    case CAnalysisSession::kStreamProgram:
      ApplyPacketChecks(store, table, checks, kKindPSPesPacket, kKindPSPackHeader);
      break;
    case CAnalysisSession::kStreamSystem:
      ApplyPacketChecks(store, table, checks, kKindSSPacket, kKindSSPack);
      break;
    default:
      break;
  }
}

ElementTypeMatch::ElementTypeMatch(const CSyntaxElement& clicked)
    : kind_(clicked.Kind()), codingType_(CodingTypeOf(clicked)) {}

// When the clicked element has no coding type, the kind alone decides.
bool ElementTypeMatch::Matches(const CSyntaxElement& element) const {
  if (element.Kind() != kind_) return false;
  return !codingType_ || CodingTypeOf(element) == codingType_;
}

// Show-only decides every element; the other commands touch just the matches, so their effects add
// up over successive calls. Open and close leave visibility and mark as they were.
void ApplyTypeCommand(CElementStore& store, const ElementTypeMatch& match, TypeCommand command) {
  store.ForEach([&](int64_t, CSyntaxElement& e) {
    const bool matches = match.Matches(e);
    switch (command) {
      case TypeCommand::kShowOnly: Decide(e, matches); break;
      case TypeCommand::kShow: if (matches) Decide(e, true); break;
      case TypeCommand::kHide: if (matches) Decide(e, false); break;
      case TypeCommand::kOpen: if (matches) e.SetOpen(true); break;
      case TypeCommand::kClose: if (matches) e.SetOpen(false); break;
    }
  });
}
