#pragma once
// The elements of transport streams: one per packet, and one per PAT and
// PMT each time the stream completes one. Each keeps a copy of its header
// (public: the shell's dialogs read the PIDs, counters, flags and clock
// references, and the stream tree a PMT's program_number). The tables
// belong to no byte of the file; they show their first entry closed and
// all of them open.

#include <cstdint>
#include <memory>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_table_pat.h"
#include "spl/ts/ts_table_pmt.h"

// A packet header as an element keeps it. A file makes one element per
// packet, so the adaptation field, which most packets lack, takes room only
// in the packets that carry one.
class CTSPacketHeaderCopy : public SPL_TS::TSPacketFields {
 public:
  // Throws std::bad_alloc when the adaptation field cannot be copied.
  explicit CTSPacketHeaderCopy(const SPL_TS::TSPacketHdr& h);

  // Null when the packet has none (adaptation_field_control 0 or 1).
  const SPL_TS::TSAdaptationField* GetAdaptationField() const { return adaptation_.get(); }
  uint8_t GetHeaderLength() const { return HeaderLengthWith(GetAdaptationField()); }
  // Bytes after the header up to 188 from the sync byte.
  int32_t GetPayloadSize() const { return static_cast<int32_t>(SPL_TS::kTSPacketSize) - GetHeaderLength(); }

 private:
  std::unique_ptr<const SPL_TS::TSAdaptationField> adaptation_;
};

class CTSPacketHdrElement : public CSyntaxElement {
 public:
  CTSPacketHdrElement(int64_t position, const SPL_TS::TSPacketHdr& h);
  void Describe(CTextBlock& block) const override;
  CTSPacketHeaderCopy header;
};

class CTSTablePATElement : public CSyntaxElement {
 public:
  // The consumer gives CSyntaxElement::kNoPosition: a table belongs to no
  // byte of the file.
  CTSTablePATElement(int64_t position, const SPL_TS::TSTablePAT& h);
  void Describe(CTextBlock& block) const override;
  SPL_TS::TSTablePAT header;
};

class CTSTablePMTElement : public CSyntaxElement {
 public:
  CTSTablePMTElement(int64_t position, const SPL_TS::TSTablePMT& h);
  void Describe(CTextBlock& block) const override;
  SPL_TS::TSTablePMT header;
};
