/*
 * Makes damaged or altered copies of a transport stream by editing its PAT and PMT packets in
 * place. Each function takes the stream by value, walks it in 188-byte steps from offset 0, finds
 * the section it wants and returns the changed copy. The PMT's PID is read from the first PAT.
 * Where no fitting section is found the bytes come back as they were, and the length of the stream
 * is the same in every case.
 */
#include "indexbuilder/tests/damaged_tables.h"

#include <cstdint>

#include "spl/ts/ts_crc32.h"

namespace index_test {
namespace {

constexpr size_t kPacket = 188;
constexpr uint16_t kNullPid = 0x1FFF;
constexpr size_t kNone = SIZE_MAX;

uint16_t PidAt(const std::vector<uint8_t>& ts, size_t packet) {
  return static_cast<uint16_t>((ts[packet + 1] & 0x1F) << 8 | ts[packet + 2]);
}

// The first section of a packet that starts one (past its pointer_field);
// 0 when it has none or it runs past the packet.
size_t SectionOf(const std::vector<uint8_t>& ts, size_t packet) {
  // Needs payload_unit_start and a payload. 0 can stand for none because a section begins at least
  // five bytes into its packet.
  if (!(ts[packet + 1] & 0x40) || !(ts[packet + 3] & 0x10)) return 0;
  size_t at = packet + 4;
  // An adaptation field takes its length byte plus the bytes that counts.
  if (ts[packet + 3] & 0x20) at += 1 + ts[at];
  if (at >= packet + kPacket) return 0;
  at += 1 + ts[at];
  if (at + 3 > packet + kPacket) return 0;
  const size_t size = 3 + ((ts[at + 1] & 0x0F) << 8 | ts[at + 2]);
  return at + size <= packet + kPacket ? at : 0;
}

size_t SectionSize(const std::vector<uint8_t>& ts, size_t section) {
  return 3 + ((ts[section + 1] & 0x0F) << 8 | ts[section + 2]);
}

// The first packet of pid that starts a whole section with table_id; npos
// when none does.
size_t FirstSectionPacket(const std::vector<uint8_t>& ts, uint16_t pid, uint8_t tableId) {
  for (size_t p = 0; p + kPacket <= ts.size(); p += kPacket)
    if (ts[p] == 0x47 && PidAt(ts, p) == pid)
      if (const size_t s = SectionOf(ts, p); s != 0 && ts[s] == tableId) return p;
  return kNone;
}

// The PMT PID of the first program the first PAT lists (0: none).
uint16_t PmtPid(const std::vector<uint8_t>& ts) {
  const size_t p = FirstSectionPacket(ts, 0, 0x00);
  if (p == kNone) return 0;
  const size_t s = SectionOf(ts, p);
  // Entries start after the 8-byte header, and the last 4 bytes are the CRC_32: a 16-byte section
  // holds one entry, at s + 8. Program number 0 names the network PID, so it is skipped.
  for (size_t at = s + 8; at + 4 + 4 <= s + SectionSize(ts, s); at += 4)
    if ((ts[at] << 8 | ts[at + 1]) != 0) return static_cast<uint16_t>((ts[at + 2] & 0x1F) << 8 | ts[at + 3]);
  return 0;
}

// The CRC covers the section up to its own 4 bytes, so the length field must be final before this
// runs.
void WriteCrc(std::vector<uint8_t>& ts, size_t section) {
  const size_t size = SectionSize(ts, section);
  const uint32_t crc = SPL_TS::CRC32MPEG2(ts.data() + section, static_cast<uint32_t>(size - 4));
  for (int i = 0; i < 4; ++i) ts[section + size - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

}  // namespace

std::vector<uint8_t> WithFirstPatCrcDamaged(std::vector<uint8_t> ts) {
  const size_t p = FirstSectionPacket(ts, 0, 0x00);
  if (p == kNone) return ts;
  const size_t s = SectionOf(ts, p);
  ts[s + SectionSize(ts, s) - 1] ^= 0xFF;
  return ts;
}

std::vector<uint8_t> WithFirstPmtBitFlipped(std::vector<uint8_t> ts) {
  const size_t p = FirstSectionPacket(ts, PmtPid(ts), 0x02);
  if (p == kNone) return ts;
  const size_t s = SectionOf(ts, p);
  // The low bit of the first entry's elementary_PID.
  const size_t programInfo = (ts[s + 10] & 0x0F) << 8 | ts[s + 11];
  // The CRC_32 is left as it was, so it no longer matches the section.
  ts[s + 12 + programInfo + 2] ^= 0x01;
  return ts;
}

std::vector<uint8_t> WithFirstPatPacketLost(std::vector<uint8_t> ts) {
  const size_t p = FirstSectionPacket(ts, 0, 0x00);
  if (p == kNone) return ts;
  // The three flag bits above the PID stay, and so does the packet, so later offsets don't move.
  ts[p + 1] = static_cast<uint8_t>((ts[p + 1] & 0xE0) | kNullPid >> 8);
  ts[p + 2] = kNullPid & 0xFF;
  return ts;
}

std::vector<uint8_t> WithSpareBytesInEveryPmt(std::vector<uint8_t> ts, size_t spare) {
  const uint16_t pmt = PmtPid(ts);
  for (size_t p = 0; p + kPacket <= ts.size(); p += kPacket) {
    if (ts[p] != 0x47 || PidAt(ts, p) != pmt) continue;
    const size_t s = SectionOf(ts, p);
    if (s == 0 || ts[s] != 0x02) continue;
    const size_t size = SectionSize(ts, s);
    // The stuffing after the section makes the room.
    if (s + size + spare > p + kPacket) continue;
    const size_t crcAt = s + size - 4;
    // Pushes the CRC and the stuffing back; the erase then drops as many bytes at the packet's old
    // end, which keeps the next packet on its 188-byte step.
    ts.insert(ts.begin() + static_cast<ptrdiff_t>(crcAt), spare, 0xFF);
    const auto end = ts.begin() + static_cast<ptrdiff_t>(p + kPacket);
    ts.erase(end, end + static_cast<ptrdiff_t>(spare));
    // section_length leaves out its first 3 bytes: a size of 30 with 3 spare gives 30.
    const size_t length = size - 3 + spare;
    ts[s + 1] = static_cast<uint8_t>((ts[s + 1] & 0xF0) | length >> 8);
    ts[s + 2] = static_cast<uint8_t>(length);
    WriteCrc(ts, s);
  }
  return ts;
}

}  // namespace index_test
