#pragma once
// Builds small stores of multiplex elements for the tests of the tree, the
// filters, the report, the timing graph and the saved file: packs, PES and
// system packets with the fields those read, and payload elements of any
// kind. Elements lie 100 bytes apart unless a position is given.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analyser/model/container_elements.h"
#include "analyser/model/element_store.h"
#include "analyser/model/ts_elements.h"
#include "analyser/model/ves_elements.h"
#include "analyser/shell/tests/test_elements.h"

namespace shell_test {

struct Stamps {
  std::optional<int64_t> pts;
  std::optional<int64_t> dts;
};
inline Stamps Pts(int64_t pts) { return Stamps{pts, std::nullopt}; }
inline Stamps PtsDts(int64_t pts, int64_t dts) { return Stamps{pts, dts}; }
inline Stamps DtsOnly(int64_t dts) { return Stamps{std::nullopt, dts}; }

// A transport packet's header fields; an adaptation field is there with
// adaptation_field_control 2 or 3, of the given length (its flags count only
// when the length is not 0).
struct Packet {
  explicit Packet(uint16_t packetPid) : pid(packetPid) {}
  Packet& Start() {
    unitStart = true;
    return *this;
  }
  Packet& Counter(int value) {
    counter = value;
    return *this;
  }
  // An adaptation field of this length, with the payload or without it.
  Packet& Field(uint8_t length, bool payload = true) {
    adaptationControl = payload ? 3 : 2;
    adaptationLength = length;
    return *this;
  }
  Packet& Pcr(int64_t value) {
    pcr = value;
    return *this;
  }
  Packet& Discontinuity() {
    discontinuity = true;
    return *this;
  }

  uint16_t pid;
  bool unitStart = false;
  int counter = 0;
  int adaptationControl = 1;
  uint8_t adaptationLength = 0;
  std::optional<int64_t> pcr;
  bool discontinuity = false;
};

class StoreBuilder {
 public:
  explicit StoreBuilder(CElementStore& store) : store_(store) {}

  // The next element lies at this position.
  StoreBuilder& At(int64_t position) {
    next_ = position;
    return *this;
  }
  StoreBuilder& Pack() { return Add(std::make_unique<CPSPackHeaderElement>(Next(), SPL_PS::PSPackHeader())); }
  StoreBuilder& SystemHeader() {
    return Add(std::make_unique<CPSSysPackHeaderElement>(Next(), SPL_PS::PSSysPackHeader()));
  }
  StoreBuilder& Pes(uint8_t streamId, uint8_t subStreamId = 0, Stamps stamps = {}, uint16_t length = 0,
                    uint8_t headerDataLength = 0) {
    SPL_PS::PSPesPacket h;
    h.stream_id = streamId;
    h.sub_stream_id = subStreamId;
    h.packet_length = length;
    h.PES_header_data_length = headerDataLength;
    h.header_size = SPL_PS::PSPesPacket::HasHeaderFields(streamId) ? 9u + headerDataLength : 6u;
    SetStamps(h, stamps);
    return Add(std::make_unique<CPSPesPacketElement>(Next(), h));
  }
  StoreBuilder& SystemPack() { return Add(std::make_unique<CSSHdrPackElement>(Next(), SPL_SS::SSHdrPack())); }
  // A system packet whose header runs `headerSize` bytes from its start code.
  StoreBuilder& SystemPacket(uint8_t streamId, Stamps stamps = {}, uint16_t length = 0, uint32_t headerSize = 7) {
    SPL_SS::SSHdrPacket h;
    h.stream_id = streamId;
    h.packet_length = length;
    h.header_size = headerSize;
    SetStamps(h, stamps);
    return Add(std::make_unique<CSSHdrPacketElement>(Next(), h));
  }
  StoreBuilder& TsPacket(const Packet& p) {
    SPL_TS::TSPacketHdr h;
    h.pid_bits = static_cast<uint16_t>((p.unitStart ? 0x4000 : 0) | (p.pid & 0x1FFF));
    h.control_bits = static_cast<uint8_t>(p.adaptationControl << 4 | (p.counter & 0x0F));
    if (p.adaptationControl >= 2) {
      SPL_TS::TSAdaptationField field;
      field.adaptation_field_length = p.adaptationLength;
      field.PCR_flag = p.pcr.has_value();
      field.PCR = p.pcr.value_or(0);
      field.discontinuity_indicator = p.discontinuity;
      h.adaptation = field;
    }
    return Add(std::make_unique<CTSPacketHdrElement>(Next(), h));
  }
  // A PMT listing these elementary PIDs; it belongs to no byte of the file.
  StoreBuilder& Pmt(uint16_t programNumber, std::initializer_list<uint16_t> pids) {
    SPL_TS::TSTablePMT h;
    h.program_number = programNumber;
    for (uint16_t pid : pids) {
      SPL_TS::TSTablePMT::Entry entry;
      entry.elementary_PID = pid;
      h.entries.push_back(entry);
    }
    return Add(std::make_unique<CTSTablePMTElement>(CSyntaxElement::kNoPosition, h));
  }
  StoreBuilder& Pat(uint16_t programNumber, uint16_t pmtPid) {
    SPL_TS::TSTablePAT h;
    h.programs.push_back({programNumber, pmtPid});
    return Add(std::make_unique<CTSTablePATElement>(CSyntaxElement::kNoPosition, h));
  }
  // An MPEG-2 picture header of coding type 1 (I), 2 (P) or 3 (B).
  StoreBuilder& Picture(int codingType) {
    SPL_VES::VESPictureHdr h;
    h.picture_coding_type = codingType;
    return Add(std::make_unique<CVESPictureHdrElement>(Next(), h, 0));
  }
  // A payload element of a kind, titled as given.
  StoreBuilder& Element(int32_t kind, std::string title = "Payload") {
    const int64_t position = Next();
    return Add(std::make_unique<TestElement>(position, 1, kind, std::move(title)));
  }

  StoreBuilder& Add(std::unique_ptr<CSyntaxElement> element) {
    const int64_t position = element->Position();
    store_.Append(position, std::move(element));
    return *this;
  }

 private:
  template <class H>
  static void SetStamps(H& h, const Stamps& stamps) {
    h.has_PTS = stamps.pts.has_value();
    h.has_DTS = stamps.dts.has_value();
    h.PTS = stamps.pts.value_or(0);
    h.DTS = stamps.dts.value_or(0);
  }
  int64_t Next() {
    const int64_t position = next_;
    next_ += 100;
    return position;
  }

  CElementStore& store_;
  int64_t next_ = 0;
};

// The kinds of the store's elements, "1 2 5 ...".
inline std::string Kinds(const CElementStore& store) {
  std::string kinds;
  store.ForEach([&](int64_t i, const CSyntaxElement& e) { kinds += (i ? " " : "") + std::to_string(e.Kind()); });
  return kinds;
}

// The visible flags of the store as a string of '1' and '0'.
inline std::string VisibleFlags(const CElementStore& store) {
  std::string flags;
  store.ForEach([&](int64_t, const CSyntaxElement& e) { flags += e.IsVisible() ? '1' : '0'; });
  return flags;
}

}  // namespace shell_test
