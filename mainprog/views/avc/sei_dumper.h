#pragma once
// sei() of one SEI NAL unit of the current H.264 picture: one block per
// payload kind the record carries, in payload-type order as the kinds first
// appear. A kind's block is made when the record first carries it and goes
// when a record lacks it; a kind that appears later is appended after the
// blocks already there, and the closing "}" stays last.

#include <array>
#include <memory>
#include <span>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/avc/sei_payload_dumper.h"
#include "mainprog/views/tree/syntax_tree.h"

class SeiDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;
  ~SeiDumper() override;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored. `spsTable` gives the sets the buffering
  // period and picture timing name.
  void Update(const avc_records::AvcSeiRecord* record, std::span<const avc_records::AvcSpsRecord> spsTable);

  // The block of a payload type while it is shown; null otherwise.
  const SeiPayloadDumper* Payload(int payloadType) const;

 private:
  std::array<std::unique_ptr<SeiPayloadDumper>, kAvcSeiPayloadKinds> payloads_;
};
