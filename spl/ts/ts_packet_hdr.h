#pragma once
// The transport packet header (ISO/IEC 13818-1 2.4.3.2) and its adaptation
// field (2.4.3.4). The header keeps its two bytes of flags and PID and its
// byte of control bits raw; the accessors take the syntax elements out.

#include <cstdint>
#include <optional>

#include "spl/base_header_simple.h"

namespace SPL_TS {

constexpr uint8_t kSyncByte = 0x47;
// Bytes of a transport packet from its sync byte. 192-byte packets put a
// 4-byte time stamp in front of them, 204-byte packets 16 parity bytes
// after them.
constexpr uint32_t kTSPacketSize = 188;
constexpr uint16_t kNullPID = 0x1FFF;
// PIDs are 13 bits: tables indexed by PID have this many entries.
constexpr uint32_t kPIDCount = 0x2000;

class TSAdaptationField : public SPL::BaseHeaderSimple {
 public:
  // The longest field a 188-byte packet can hold after its 4-byte header.
  static constexpr uint8_t kMaxLength = 183;

  void Reset() override { *this = TSAdaptationField(); }
  // data points at adaptation_field_length. A field longer than 183 bytes
  // fails; one that runs past the data fails as truncated. A field too short
  // for the clock references its flags announce keeps its flags but holds
  // no reference (HasPCR, HasOPCR): the packet is still a packet.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // Parse of a field just made, which needs no reset.
  bool ParseNew(const uint8_t* data, uint32_t size);
  // ParseNew of a field just made that only stuffs (of length bytes after
  // its length, the first of them, if any, flags all clear): nothing to read.
  void ParseNewStuffing(uint8_t length) {
    adaptation_field_length = length;
    valid_ = true;
  }

  // The flag is set and the field is long enough for the reference.
  bool HasPCR() const { return PCR_flag && adaptation_field_length >= 1 + kClockBytes; }
  bool HasOPCR() const {
    return OPCR_flag && adaptation_field_length >= 1 + kClockBytes * (1 + static_cast<uint32_t>(PCR_flag != 0));
  }
  // A PCR or OPCR: 33-bit base, 6 reserved bits, 9-bit extension.
  static constexpr uint32_t kClockBytes = 6;

  uint8_t adaptation_field_length = 0;
  int32_t discontinuity_indicator = 0;
  int32_t random_access_indicator = 0;
  int32_t elementary_stream_priority_indicator = 0;
  int32_t PCR_flag = 0;
  int32_t OPCR_flag = 0;
  int32_t splicing_point_flag = 0;
  int32_t transport_private_data_flag = 0;
  int32_t adaptation_field_extension_flag = 0;
  // When HasPCR: the 33-bit program_clock_reference_base (90 kHz) and
  // its 9-bit extension (27 MHz units 0 to 299).
  int64_t PCR = 0;
  uint16_t PCR_extension = 0;
  // When HasOPCR: base × 300 + extension, in 27 MHz units.
  int64_t OPCR = 0;
};

// Classes of PIDs (GetPIDClass).
enum E_PIDClass : int32_t {
  PIDClass_PAT = 0,
  PIDClass_CAT = 1,
  PIDClass_Reserved = 7,  // the other PIDs below 16
  PIDClass_Data = 8,      // elementary streams and tables
  PIDClass_Null = 9,
};

// The fixed four bytes of a packet header, kept raw (the sync byte aside),
// with the accessors that take the syntax elements out. TSPacketHdr parses
// them; a copy that keeps a header for later (the analyser's packet
// elements) holds them without the parser's state.
struct TSPacketFields {
  uint16_t GetPID() const { return pid_bits & 0x1FFF; }
  int32_t GetTransportErrorIndicator() const { return pid_bits >> 15; }
  int32_t GetPayloadUnitStartIndicator() const { return (pid_bits >> 14) & 1; }
  int32_t GetTransportPriority() const { return (pid_bits >> 13) & 1; }
  int32_t GetScramblingControl() const { return control_bits >> 6; }
  int32_t GetAdaptationFieldControl() const { return (control_bits >> 4) & 3; }
  int32_t GetContinuityCounter() const { return control_bits & 0x0F; }

  int32_t GetPIDClass() const;
  // adaptation_field_control 1 or 3.
  bool HasPayload() const { return (control_bits & 0x10) != 0; }

  uint8_t packet_size = kTSPacketSize;  // 188, 192 or 204
  uint16_t pid_bits = 0;                // bytes 1-2: error, unit start, priority, PID
  uint8_t control_bits = 0;             // byte 3: scrambling, adaptation control, counter

 protected:
  // 4, or 5 + adaptation_field_length when there is a field.
  static uint8_t HeaderLengthWith(const TSAdaptationField* field) {
    return field ? static_cast<uint8_t>(5 + field->adaptation_field_length) : 4;
  }
};

class TSPacketHdr : public SPL::BaseHeaderSimple, public TSPacketFields {
 public:
  // Clears every field but packet_size.
  void Reset() override;
  // data points at the sync byte, size counts the bytes from there. Valid
  // when the sync byte is there and the adaptation field, if the control
  // bits announce one, parses within the data; a header cut by the end of
  // the data fails as truncated.
  bool Parse(const uint8_t* data, uint32_t size) override;

  // For packets read in a row, 188 bytes or more from a sync byte:
  // whether Parse would take the packet (its adaptation field, if any, fits
  // a packet), the packet's PID, and Parse of such a packet, inline.
  static bool FieldFits(const uint8_t* packet) {
    return (packet[3] & 0x20) == 0 || packet[4] <= TSAdaptationField::kMaxLength;
  }
  static uint16_t PIDOf(const uint8_t* packet) { return static_cast<uint16_t>((packet[1] << 8 | packet[2]) & 0x1FFF); }
  // The usual packet of a run: payload only, continuing its PES packet
  // (no unit start, no adaptation field); ParsePayloadOnly parses it as
  // ParseWhole would.
  static bool ContinuesWithPayloadOnly(const uint8_t* packet) {
    return (packet[1] & 0x40) == 0 && (packet[3] & 0x30) == 0x10;
  }
  void ParsePayloadOnly(const uint8_t* packet) {
    valid_ = true;
    truncated_ = false;
    pid_bits = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
    control_bits = packet[3];
    adaptation.reset();
  }
  void ParseWhole(const uint8_t* packet) {
    valid_ = true;
    truncated_ = false;
    pid_bits = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
    control_bits = packet[3];
    if (control_bits & 0x20) {
      adaptation.emplace();
      adaptation->ParseNew(packet + 4, kTSPacketSize - 4);
    } else {
      adaptation.reset();
    }
  }

  // ParseWhole of a packet whose adaptation field only stuffs: payload, a
  // field of at most kMaxLength bytes whose flags, if any, are all clear.
  void ParseStuffed(const uint8_t* packet) {
    valid_ = true;
    truncated_ = false;
    pid_bits = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
    control_bits = packet[3];
    adaptation.emplace();
    adaptation->ParseNewStuffing(packet[4]);
  }

  // 4, or 5 + adaptation_field_length when the packet has an adaptation field.
  uint8_t GetHeaderLength() const { return HeaderLengthWith(GetAdaptationField()); }
  // The payload runs to 188 bytes after the sync byte, whatever the packet
  // size.
  int32_t GetPayloadSize() const { return static_cast<int32_t>(kTSPacketSize) - GetHeaderLength(); }
  // Null when adaptation_field_control is 0 or 1.
  const TSAdaptationField* GetAdaptationField() const { return adaptation ? &*adaptation : nullptr; }

  std::optional<TSAdaptationField> adaptation;
};

}  // namespace SPL_TS
