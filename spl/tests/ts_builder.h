#pragma once
// Builds transport streams by hand for cases no muxer writes: PSI sections
// with their CRC_32, packets with chosen adaptation fields and counters, PES
// packets cut into packets anywhere, and 204-byte packets.

#include <cstdint>
#include <optional>
#include <vector>

namespace spl_test {

struct TsPacketOptions {
  bool unitStart = false;
  uint8_t counter = 0;
  // An adaptation field with these bytes after its length byte (flags and
  // what they announce); stuffing fills the rest of a short payload.
  std::optional<std::vector<uint8_t>> adaptation;
  bool payload = true;  // adaptation_field_control 1 or 3 (else 2)
};
// Options with a counter (and a unit start).
inline TsPacketOptions Counter(uint8_t counter, bool unitStart = false) {
  TsPacketOptions options;
  options.counter = counter;
  options.unitStart = unitStart;
  return options;
}

// One 188-byte packet. A payload shorter than the room left is padded with
// adaptation-field stuffing in front of it (so PES data ends the packet),
// or, with padSections, with 0xFF after it.
std::vector<uint8_t> TsPacket(uint16_t pid, const std::vector<uint8_t>& payload, const TsPacketOptions& options = {},
                              bool padSections = false);
// Adaptation-field bytes (after the length byte) carrying a PCR.
std::vector<uint8_t> PcrField(int64_t base, uint16_t extension = 0);

// A long-form section with its CRC_32.
std::vector<uint8_t> Section(uint8_t tableId, uint16_t extension, const std::vector<uint8_t>& body,
                             uint8_t version = 0);
struct PatProgram {
  uint16_t program;
  uint16_t pid;
};
std::vector<uint8_t> PatSection(const std::vector<PatProgram>& programs, uint8_t version = 0);
struct PmtStream {
  uint8_t streamType;
  uint16_t pid;
  std::vector<uint8_t> descriptors;
};
std::vector<uint8_t> PmtSection(uint16_t program, uint16_t pcrPid, const std::vector<PmtStream>& streams,
                                const std::vector<uint8_t>& programInfo = {}, uint8_t version = 0);
// A registration descriptor (tag 5) with a four-character format_identifier.
std::vector<uint8_t> Registration(const char* id);

// Sections in packets of pid: the first starts after a pointer_field of 0,
// the rest follow one another; the last packet is padded with 0xFF.
// counter advances per packet.
std::vector<uint8_t> SectionPackets(uint16_t pid, const std::vector<uint8_t>& sections, uint8_t& counter,
                                    uint32_t maxPayload = 184);
// A PES packet in packets of pid: the first carries payload_unit_start;
// each carries at most maxPayload bytes.
std::vector<uint8_t> PesPackets(uint16_t pid, const std::vector<uint8_t>& pes, uint8_t& counter,
                                uint32_t maxPayload = 184);

// 188-byte packets with `extra` bytes after each (204-byte packets with
// their 16 parity bytes), or before each with prefix.
std::vector<uint8_t> WithPacketSize(const std::vector<uint8_t>& ts188, uint32_t packetSize, bool prefix = false);

// 188-byte packets with null packets (PID 0x1FFF) of at least `bytes` in
// all before the first packet of pid.
std::vector<uint8_t> WithNullPacketsBefore(const std::vector<uint8_t>& ts188, uint16_t pid, size_t bytes);

}  // namespace spl_test
