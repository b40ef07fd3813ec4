#pragma once
// The streams of a multiplex, as the stream tree lists them. They are found
// among the first elements of the store: a stream joins when one of its PES
// packets (a system stream's packets) is directly followed by an element of
// its own payload, so that its format can be named. Each stream has a key (a
// transport stream's PID, else the stream id), a stream_id, a sub-stream id
// (private streams of program streams) and a description of its format.
// The tree, the filters, the overhead figure, the report and the timing
// graph all read this one table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_store.h"

struct StreamEntry {
  uint16_t key = 0;
  uint8_t streamId = 0;
  uint8_t subStreamId = 0;
  std::string description;  // "ES (MPEG-2 Video)", "ES (AC3)", ...
};

struct StreamTable {
  // The most streams listed; later ones are left out.
  static constexpr size_t kMaxStreams = 200;
  // Streams are looked for among this many elements from the first.
  static constexpr int64_t kScanLimit = 10000;

  CAnalysisSession::StreamKind kind = CAnalysisSession::kStreamNone;
  std::vector<StreamEntry> entries;
  // Transport streams: a PAT or PMT lies among the scanned elements, and the
  // number of streams listed before the first of them.
  bool hasPsi = false;
  size_t psiPosition = 0;

  // System, program or transport stream: the streams can be filtered.
  bool IsMultiplex() const;
  // A padding stream (stream_id 0xBE) counts as listed, so it never joins.
  bool IsListed(uint16_t key, uint8_t streamId, uint8_t subStreamId) const;
  bool HasKey(uint16_t key) const;
  bool HasStreamId(uint8_t streamId) const;
  std::vector<uint16_t> Keys() const;
};

// The table of the store's elements as a file of this kind holds them; an
// empty table for elementary streams (and for kind 0).
StreamTable BuildStreamTable(const CElementStore& store, CAnalysisSession::StreamKind kind);

// A programme node of a transport stream: the streams its PMT lists.
struct ProgramNode {
  std::string name;               // "Program #1", or "Program  #2" when no number is known
  bool counted = true;            // false for the node that ended the grouping
  std::vector<size_t> streams;    // entry indexes, in table order
};

// Groups the streams of a transport stream under the programmes whose PMT
// lists them, the PMT found first for each stream. Grouping stops at the
// first stream that no PMT lists: its node stays, not counted, and the
// streams after it stay outside every node. Empty for other kinds.
std::vector<ProgramNode> GroupPrograms(const CElementStore& store, const StreamTable& table);

// Texts of the tree's items.
std::string RootItemText(CAnalysisSession::StreamKind kind);
std::string TransportItemText(uint16_t pid);
std::string PesItemText(uint8_t streamId, uint8_t subStreamId);
std::string SystemItemText(uint8_t streamId);
