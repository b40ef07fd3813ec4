#pragma once
// One SEI payload kind of an SEI record, shown as a block under the record's
// "sei() {" line ("recovery_point() {" ... "}"). Kinds whose fields the view
// does not show are empty blocks.

#include <memory>
#include <span>
#include <string_view>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/tree/syntax_tree.h"

// Payload types 0..21, each with its slot in the SEI record.
inline constexpr int kAvcSeiPayloadKinds = 22;

// The kind's name as its block shows it, "filler_payload" for type 3.
std::string_view AvcSeiPayloadName(int payloadType);
// Whether the record carries the kind; false for types outside 0..21.
bool AvcSeiPayloadPresent(const avc_records::AvcSeiRecord& record, int payloadType);

class SeiPayloadDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  // Refreshes the block from the record; `spsTable` gives the sequence
  // parameter sets the timing kinds are read with.
  virtual void Update(const avc_records::AvcSeiRecord& record,
                      std::span<const avc_records::AvcSpsRecord> spsTable) = 0;
};

// The dumper of one payload type 0..21, detached; null beyond.
std::unique_ptr<SeiPayloadDumper> MakeSeiPayloadDumper(int payloadType);
