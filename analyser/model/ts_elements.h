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

// The values of an adaptation field that the lines and the shell's checks
// read, in a third of the parser's record.
struct CTSAdaptationValues {
  explicit CTSAdaptationValues(const SPL_TS::TSAdaptationField& f);

  bool HasPCR() const { return hasPCR; }
  bool HasOPCR() const { return hasOPCR; }

  uint8_t adaptation_field_length;
  bool discontinuity_indicator : 1;
  bool random_access_indicator : 1;
  bool elementary_stream_priority_indicator : 1;
  bool PCR_flag : 1;
  bool OPCR_flag : 1;
  bool splicing_point_flag : 1;
  bool transport_private_data_flag : 1;
  bool adaptation_field_extension_flag : 1;
  bool hasPCR : 1;
  bool hasOPCR : 1;
  // program_clock_reference_base (90 kHz), and base × 300 + extension.
  int64_t PCR;
  int64_t OPCR;
};

// What a packet's record keeps (element_record.h): the header bytes and,
// when the packet has one, the adaptation field's values.
struct CTSPacketValues {
  explicit CTSPacketValues(const SPL_TS::TSPacketHdr& h);

  SPL_TS::TSPacketFields fields;
  bool hasField;
  CTSAdaptationValues field;  // the values of an empty field when hasField is false

 private:
  static const SPL_TS::TSAdaptationField& NoField();
};

// A packet header as an element keeps it. A file makes one element per
// packet and most packets have no adaptation field, so the field's values
// are not a member: the store makes a packet element with room for them
// right after it when the packet has a field; an element made elsewhere
// (on the stack, on the heap) keeps them aside.
class CTSPacketHeaderCopy : public SPL_TS::TSPacketFields {
 public:
  CTSPacketHeaderCopy(const CTSPacketHeaderCopy&) = delete;
  CTSPacketHeaderCopy& operator=(const CTSPacketHeaderCopy&) = delete;
  ~CTSPacketHeaderCopy();

  // Null when the packet has none (adaptation_field_control 0 or 1).
  const CTSAdaptationValues* GetAdaptationField() const;
  uint8_t GetHeaderLength() const {
    const CTSAdaptationValues* field = GetAdaptationField();
    return field ? static_cast<uint8_t>(5 + field->adaptation_field_length) : 4;
  }
  // Bytes after the header up to 188 from the sync byte.
  int32_t GetPayloadSize() const { return static_cast<int32_t>(SPL_TS::kTSPacketSize) - GetHeaderLength(); }

 private:
  friend class CTSPacketHdrElement;
  enum class FieldAt : uint8_t { None, After, Aside };
  // Copies h's fields and its adaptation field, if any, to where says.
  // Throws std::bad_alloc when a field kept aside cannot be.
  CTSPacketHeaderCopy(const SPL_TS::TSPacketHdr& h, FieldAt where);
  CTSPacketHeaderCopy(const SPL_TS::TSPacketFields& fields, const CTSAdaptationValues* field, FieldAt where);
  // The first suitably aligned address after this copy: the element that
  // holds it as its last member was made with room there.
  CTSAdaptationValues* After() const;

  FieldAt fieldAt_ = FieldAt::None;
};

class CTSPacketHdrElement final : public CSyntaxElement {
 public:
  CTSPacketHdrElement(int64_t position, const SPL_TS::TSPacketHdr& h);
  // For the store: made in BytesFor(h, RoomAfter{}) bytes.
  struct RoomAfter {};
  CTSPacketHdrElement(int64_t position, const SPL_TS::TSPacketHdr& h, RoomAfter);
  CTSPacketHdrElement(int64_t position, const CTSPacketValues& values, RoomAfter);
  static size_t BytesFor(const SPL_TS::TSPacketHdr& h, RoomAfter);
  static size_t BytesFor(const CTSPacketValues& values, RoomAfter);
  // The most BytesFor gives.
  static const size_t kMostBytes;

  void Describe(CTextBlock& block) const override;

  // The last member: the field's values may follow it.
  CTSPacketHeaderCopy header;
};

// A table element shares the snapshot of its table with the elements of
// the same table repeated unchanged (CTSTableSnapshots); header reads it.
class CTSTablePATElement : public CSyntaxElement {
 public:
  // The consumer gives CSyntaxElement::kNoPosition: a table belongs to no
  // byte of the file. Throws std::bad_alloc when h cannot be copied.
  CTSTablePATElement(int64_t position, const SPL_TS::TSTablePAT& h);
  // table must not be null.
  CTSTablePATElement(int64_t position, std::shared_ptr<const SPL_TS::TSTablePAT> table);
  void Describe(CTextBlock& block) const override;

 private:
  std::shared_ptr<const SPL_TS::TSTablePAT> table_;

 public:
  const SPL_TS::TSTablePAT& header;
};

class CTSTablePMTElement : public CSyntaxElement {
 public:
  CTSTablePMTElement(int64_t position, const SPL_TS::TSTablePMT& h);
  CTSTablePMTElement(int64_t position, std::shared_ptr<const SPL_TS::TSTablePMT> table);
  void Describe(CTextBlock& block) const override;

 private:
  std::shared_ptr<const SPL_TS::TSTablePMT> table_;

 public:
  const SPL_TS::TSTablePMT& header;
};
