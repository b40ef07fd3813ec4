/*
 * Assembles transport streams from the inside out: table bodies are written as bits, wrapped by
 * Section with a length and CRC, then cut by SectionPackets into 188-byte packets. PES data takes
 * the same last step through PesPackets, and both rely on TsPacket for the header and stuffing.
 * The caller owns the continuity counters and passes them by reference, so successive calls for
 * one PID continue its sequence. The last two functions rework finished 188-byte streams.
 */
#include "spl/tests/ts_builder.h"

#include <algorithm>
#include <cstring>

#include "tests/support/bit_writer.h"

namespace spl_test {

using test_support::BitWriter;

namespace {

constexpr size_t kPacket = 188;

// Works from the most significant bit with no final inversion, so running it over a section
// together with its appended CRC gives zero.
uint32_t Crc32(const std::vector<uint8_t>& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : data) {
    crc ^= uint32_t{byte} << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

}  // namespace

std::vector<uint8_t> TsPacket(uint16_t pid, const std::vector<uint8_t>& payload, const TsPacketOptions& options,
                              bool padSections) {
  const size_t room = kPacket - 4;
  const size_t used = options.payload ? std::min(payload.size(), room) : 0;
  // A field is also needed without payload, because stuffing must then fill the packet. A
  // requested adaptation field forces one even with padSections.
  const bool needField = options.adaptation.has_value() || !options.payload || (!padSections && used < room);
  std::vector<uint8_t> field;
  if (needField) {
    const std::vector<uint8_t> adaptation = options.adaptation.value_or(std::vector<uint8_t>{});
    // A payload of 100 gives length 183 - 100 = 83, so 4 header, 84 field and 100 payload bytes
    // make 188. A payload of 183 gives length 0, a lone length byte. Capping used at 183 keeps the
    // subtraction from wrapping when a full payload comes with a requested field.
    const size_t length = std::max(adaptation.size(), room - 1 - std::min(used, room - 1));
    field.push_back(static_cast<uint8_t>(length));
    if (length > 0) {
      field.insert(field.end(), adaptation.begin(), adaptation.end());
      if (adaptation.empty()) field.push_back(0x00);  // no flags
      // The extra one is the length byte itself. Since length is never below the adaptation's
      // size, this only adds stuffing.
      field.resize(length + 1, 0xFF);
    }
  }
  const uint8_t control = static_cast<uint8_t>((needField ? 0x20 : 0) | (options.payload ? 0x10 : 0));
  std::vector<uint8_t> packet(kPacket, 0xFF);
  packet[0] = 0x47;
  packet[1] = static_cast<uint8_t>((options.unitStart ? 0x40 : 0) | (pid >> 8 & 0x1F));
  packet[2] = static_cast<uint8_t>(pid);
  packet[3] = static_cast<uint8_t>(control | (options.counter & 0x0F));
  size_t at = 4;
  // Both copies stop at the packet's end, so an oversized field crowds out payload, and payload
  // that doesn't fit is dropped.
  for (size_t i = 0; i < field.size() && at < kPacket; ++i) packet[at++] = field[i];
  if (options.payload)
    for (size_t i = 0; i < payload.size() && at < kPacket; ++i) packet[at++] = payload[i];
  return packet;
}

std::vector<uint8_t> PcrField(int64_t base, uint16_t extension) {
  BitWriter w;
  // The flags byte announces a PCR; the 33-bit base, six reserved bits and 9-bit extension fill
  // six more bytes.
  w.Bits(0x10, 8).Bits(static_cast<uint64_t>(base), 33).Bits(0x3F, 6).Bits(extension, 9);
  return w.Take();
}

std::vector<uint8_t> Section(uint8_t tableId, uint16_t extension, const std::vector<uint8_t>& body, uint8_t version) {
  BitWriter w;
  // Counts what follows the length field: five more header bytes, the body and four CRC bytes, so
  // an empty body gives 9. The field has 12 bits, which limits the body.
  const uint32_t length = static_cast<uint32_t>(5 + body.size() + 4);
  w.Bits(tableId, 8).Bit(true).Bit(false).Bits(3, 2).Bits(length, 12);
  w.Bits(extension, 16).Bits(3, 2).Bits(version, 5).Bit(true).Bits(0, 8).Bits(0, 8);
  w.Bytes(body);
  std::vector<uint8_t> section = w.Take();
  // The CRC covers everything from the table id to the end of the body, so it is computed once
  // those bytes are final and appended high byte first.
  const uint32_t crc = Crc32(section);
  for (int shift = 24; shift >= 0; shift -= 8) section.push_back(static_cast<uint8_t>(crc >> shift));
  return section;
}

std::vector<uint8_t> PatSection(const std::vector<PatProgram>& programs, uint8_t version) {
  BitWriter w;
  // Each entry takes four bytes: the program number, three reserved one bits and a 13-bit PID.
  for (const PatProgram& p : programs) w.Bits(p.program, 16).Bits(7, 3).Bits(p.pid, 13);
  return Section(0x00, 1, w.Take(), version);
}

std::vector<uint8_t> PmtSection(uint16_t program, uint16_t pcrPid, const std::vector<PmtStream>& streams,
                                const std::vector<uint8_t>& programInfo, uint8_t version) {
  BitWriter w;
  w.Bits(7, 3).Bits(pcrPid, 13).Bits(15, 4).Bits(programInfo.size(), 12).Bytes(programInfo);
  for (const PmtStream& s : streams) {
    w.Bits(s.streamType, 8).Bits(7, 3).Bits(s.pid, 13).Bits(15, 4).Bits(s.descriptors.size(), 12).Bytes(s.descriptors);
  }
  // The program number travels in the section's extension field, which the PAT uses for the
  // transport stream id.
  return Section(0x02, program, w.Take(), version);
}

// Reads four characters without checking, so id must have at least that many.
std::vector<uint8_t> Registration(const char* id) {
  return {0x05, 0x04, static_cast<uint8_t>(id[0]), static_cast<uint8_t>(id[1]), static_cast<uint8_t>(id[2]),
          static_cast<uint8_t>(id[3])};
}

// The pointer_field uses one byte of the first payload, so at 184 the first packet holds 183
// section bytes. maxPayload must be 1 to 184: zero never advances, and TsPacket drops what exceeds
// the room.
std::vector<uint8_t> SectionPackets(uint16_t pid, const std::vector<uint8_t>& sections, uint8_t& counter,
                                    uint32_t maxPayload) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> data = {0x00};  // pointer_field
  data.insert(data.end(), sections.begin(), sections.end());
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min<size_t>(maxPayload, data.size() - at);
    const std::vector<uint8_t> piece(data.begin() + static_cast<std::ptrdiff_t>(at),
                                     data.begin() + static_cast<std::ptrdiff_t>(at + n));
    // A short piece inside the data is pushed to the packet's end by
    // adaptation stuffing; the last one is followed by 0xFF stuffing.
    const bool last = at + n == data.size();
    // The counter may run past 15, as TsPacket writes its low four bits; wrapping at 256 keeps the
    // sequence unbroken.
    const auto packet = TsPacket(pid, piece, Counter(counter++, at == 0), last);
    out.insert(out.end(), packet.begin(), packet.end());
    at += n;
  }
  return out;
}

std::vector<uint8_t> PesPackets(uint16_t pid, const std::vector<uint8_t>& pes, uint8_t& counter, uint32_t maxPayload) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < pes.size();) {
    const size_t n = std::min<size_t>(maxPayload, pes.size() - at);
    const std::vector<uint8_t> piece(pes.begin() + static_cast<std::ptrdiff_t>(at),
                                     pes.begin() + static_cast<std::ptrdiff_t>(at + n));
    // Without padSections a short piece is stuffed in front, since 0xFF after it would be read as
    // PES data.
    const auto packet = TsPacket(pid, piece, Counter(counter++, at == 0));
    out.insert(out.end(), packet.begin(), packet.end());
    at += n;
  }
  return out;
}

std::vector<uint8_t> WithPacketSize(const std::vector<uint8_t>& ts188, uint32_t packetSize, bool prefix) {
  std::vector<uint8_t> out;
  // packetSize must be at least 188, or this unsigned difference wraps.
  const size_t extra = packetSize - kPacket;
  // An incomplete packet at the end of the input is left out.
  for (size_t at = 0; at + kPacket <= ts188.size(); at += kPacket) {
    if (prefix) out.insert(out.end(), extra, 0x00);
    out.insert(out.end(), ts188.begin() + static_cast<std::ptrdiff_t>(at),
               ts188.begin() + static_cast<std::ptrdiff_t>(at + kPacket));
    if (!prefix) out.insert(out.end(), extra, 0x00);
  }
  return out;
}

// If no packet has this PID, the null packets go after the last whole one. The count rounds up:
// 200 bytes become two packets, 376 bytes, and 0 adds none.
std::vector<uint8_t> WithNullPacketsBefore(const std::vector<uint8_t>& ts188, uint16_t pid, size_t bytes) {
  size_t first = 0;
  while (first + kPacket <= ts188.size() && ((ts188[first + 1] & 0x1F) << 8 | ts188[first + 2]) != pid) first += kPacket;
  std::vector<uint8_t> null(kPacket, 0xFF);
  null[0] = 0x47;
  null[1] = 0x1F;
  null[2] = 0xFF;
  null[3] = 0x10;
  std::vector<uint8_t> out(ts188.begin(), ts188.begin() + static_cast<std::ptrdiff_t>(first));
  out.reserve(ts188.size() + bytes + kPacket);
  while (out.size() < first + bytes) out.insert(out.end(), null.begin(), null.end());
  out.insert(out.end(), ts188.begin() + static_cast<std::ptrdiff_t>(first), ts188.end());
  return out;
}

}  // namespace spl_test
