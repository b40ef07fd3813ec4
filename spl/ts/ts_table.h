#pragma once
// A PSI section with the long header (ISO/IEC 13818-1 2.4.4): the header
// fields that PAT, PMT and ISO/IEC 14496 sections share, and a copy of the
// section's bytes. Sections are collected from the packets by
// TSSectionCollector; a table parses a complete one.

#include <cstdint>
#include <vector>

#include "spl/base_header_simple.h"

namespace SPL_TS {

class TSTable : public SPL::BaseHeaderSimple {
 public:
  // table_id to last_section_number.
  static constexpr uint32_t kHeaderSize = 8;
  // table_id, section_syntax_indicator … section_length.
  static constexpr uint32_t kShortHeaderSize = 3;
  static constexpr uint32_t kCRCSize = 4;

  // Clears the header fields and the section bytes.
  void Reset() override;
  // The whole section at data, from its table_id (size: section_length + 3
  // bytes). The base reads the header only; PAT, PMT and ISO/IEC 14496
  // sections read their body too.
  virtual bool ParseTable(const uint8_t* data, uint32_t size) { return ParseHeader(data, size); }
  bool Parse(const uint8_t* data, uint32_t size) override { return ParseTable(data, size); }
  // The long header; false when the data does not hold it, when
  // section_length leaves no room for it and the CRC_32, or when it claims
  // more bytes than the data has.
  bool ParseHeader(const uint8_t* data, uint32_t size);

  // The section bytes the last parse was given.
  const std::vector<uint8_t>& GetSection() const { return section_; }

  // The pointer_field of the packet in which the section started; 0 for a
  // section that followed another one in its packet.
  uint8_t pointer_field = 0;
  uint8_t table_id = 0;
  int32_t section_syntax_indicator = 0;
  uint16_t section_length = 0;      // 12 bits
  uint16_t table_id_extension = 0;  // transport_stream_id (PAT), program_number (PMT)
  uint8_t version_number = 0;       // 5 bits
  int32_t current_next_indicator = 0;
  uint8_t section_number = 0;
  uint8_t last_section_number = 0;

 protected:
  std::vector<uint8_t> section_;
};

// The bytes of one complete section, where they lie (in a packet or in a
// collector), with the pointer_field of the packet it began in.
struct TSSectionBytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint8_t pointerField = 0;
};

// Collects one section from the payloads of the packets of a PID. A section
// begins where a packet's pointer_field points, or right after another
// section in the same packet; its length is known once its first three
// bytes are there.
class TSSectionCollector {
 public:
  // The longest section: 3 bytes and a 12-bit section_length.
  static constexpr uint32_t kMaxSectionSize = 3 + 0xFFF;

  // The whole size of the section whose short header is at data (3 bytes).
  static uint32_t SizeOf(const uint8_t* data) { return TSTable::kShortHeaderSize + ((data[1] & 0x0Fu) << 8 | data[2]); }

  // Starts a section at data (its table_id); returns the bytes it took.
  uint32_t Begin(const uint8_t* data, uint32_t size, uint8_t pointerField);
  // Adds the bytes that continue the section being collected; returns the
  // bytes it took (0 when no section is being collected).
  uint32_t Continue(const uint8_t* data, uint32_t size);
  void Clear();

  // A section has begun and is not complete.
  bool IsCollecting() const { return active_ && !IsComplete(); }
  bool IsComplete() const { return active_ && expected_ != 0 && bytes_.size() == expected_; }
  const uint8_t* GetData() const { return bytes_.data(); }
  uint32_t GetSize() const { return static_cast<uint32_t>(bytes_.size()); }
  uint8_t GetPointerField() const { return pointerField_; }
  TSSectionBytes GetBytes() const { return {GetData(), GetSize(), pointerField_}; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t expected_ = 0;  // 0 until the first three bytes are there
  uint8_t pointerField_ = 0;
  bool active_ = false;
};

}  // namespace SPL_TS
