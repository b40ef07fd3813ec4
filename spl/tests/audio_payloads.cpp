#include "spl/tests/audio_payloads.h"

#include <algorithm>

namespace spl_test {

namespace {

constexpr uint32_t kTsPacket = 188;
constexpr uint8_t kPrivateStream1 = 0xBD;

bool IsPrefix(const std::vector<uint8_t>& b, size_t i) {
  return i + 3 <= b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1;
}

// Bytes of an MPEG-2 PES header at the start of bytes, or 0 when there is
// none.
size_t PesHeaderSize(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 9 || !IsPrefix(bytes, 0) || (bytes[6] & 0xC0) != 0x80) return 0;
  return 9 + size_t{bytes[8]};
}

// Removes the PES header from the pieces of one packet and appends the rest.
void TakePacket(std::vector<PayloadPiece>& packet, std::vector<PayloadPiece>& out) {
  std::vector<uint8_t> head;
  for (const PayloadPiece& piece : packet) {
    head.insert(head.end(), piece.bytes.begin(), piece.bytes.end());
    if (head.size() >= 9 + 255) break;
  }
  size_t strip = PesHeaderSize(head);
  if (strip == 0 || strip > head.size()) return;
  bool first = true;
  for (PayloadPiece& piece : packet) {
    const size_t cut = std::min(strip, piece.bytes.size());
    strip -= cut;
    piece.bytes.erase(piece.bytes.begin(), piece.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    piece.offset += static_cast<int64_t>(cut);
    if (piece.bytes.empty()) continue;
    piece.unitStart = first;
    first = false;
    out.push_back(std::move(piece));
  }
  packet.clear();
}

// Where the payload of the PES packet whose header starts at `at` (after
// the length field) begins: MPEG-2 headers, and the MPEG-1 form with its
// stuffing, buffer size and time stamps. `end` when there is none.
size_t PesPayloadStart(const std::vector<uint8_t>& b, size_t at, size_t end) {
  if (at < end && (b[at] & 0xC0) == 0x80) return at + 3 <= end ? std::min(end, at + 3 + b[at + 2]) : end;
  while (at < end && b[at] == 0xFF) ++at;
  if (at < end && (b[at] & 0xC0) == 0x40) at += 2;
  if (at >= end) return end;
  const uint8_t flags = b[at] & 0xF0;
  return std::min(end, at + (flags == 0x20 ? 5 : flags == 0x30 ? 10 : 1));
}

}  // namespace

std::vector<PayloadPiece> TsPayload(const std::vector<uint8_t>& ts, uint32_t pid, uint32_t packetSize) {
  std::vector<PayloadPiece> out;
  std::vector<PayloadPiece> packet;
  const size_t stamp = packetSize - kTsPacket;
  for (size_t at = 0; at + packetSize <= ts.size();) {
    const uint8_t* p = ts.data() + at + stamp;
    if (p[0] != 0x47) {
      ++at;  // lost sync: look for it again
      continue;
    }
    const uint32_t packetPid = ((p[1] & 0x1Fu) << 8) | p[2];
    const bool unitStart = (p[1] & 0x40) != 0;
    const uint8_t control = (p[3] >> 4) & 3;
    size_t start = 4;
    if (control & 2) start += 1 + size_t{p[4]};
    if (packetPid == pid && (control & 1) && start < kTsPacket) {
      if (unitStart) TakePacket(packet, out);
      if (unitStart || !packet.empty())
        packet.push_back({static_cast<int64_t>(at + stamp + start), {p + start, p + kTsPacket}, false});
    }
    at += packetSize;
  }
  TakePacket(packet, out);
  return out;
}

std::vector<PayloadPiece> PsPayload(const std::vector<uint8_t>& ps, uint8_t streamId, int subStreamId) {
  std::vector<PayloadPiece> out;
  for (size_t at = 0; at + 4 <= ps.size();) {
    if (!IsPrefix(ps, at)) {
      ++at;
      continue;
    }
    const uint8_t code = ps[at + 3];
    if (code == 0xBA) {  // pack header; MPEG-2 with its stuffing, or MPEG-1
      if (at + 14 > ps.size()) break;
      at += (ps[at + 4] & 0xC0) == 0x40 ? 14 + size_t{ps[at + 13] & 7u} : 12;
      continue;
    }
    if (code < 0xBB) {  // end code, or a start code out of place
      at += 4;
      continue;
    }
    if (at + 6 > ps.size()) break;
    const size_t end = std::min(ps.size(), at + 6 + ((size_t{ps[at + 4]} << 8) | ps[at + 5]));
    if (code == streamId) {
      size_t payload = PesPayloadStart(ps, at + 6, end);
      bool take = payload < end;
      if (take && code == kPrivateStream1) {
        take = ps[payload] == subStreamId;
        payload += 4;
      }
      if (take && payload < end)
        out.push_back({static_cast<int64_t>(payload), {ps.begin() + static_cast<std::ptrdiff_t>(payload),
                                                       ps.begin() + static_cast<std::ptrdiff_t>(end)}, true});
    }
    at = end;
  }
  return out;
}

std::vector<std::vector<uint8_t>> PacketPayloads(const std::vector<PayloadPiece>& pieces) {
  std::vector<std::vector<uint8_t>> packets;
  for (const PayloadPiece& piece : pieces) {
    if (piece.unitStart || packets.empty()) packets.emplace_back();
    packets.back().insert(packets.back().end(), piece.bytes.begin(), piece.bytes.end());
  }
  return packets;
}

std::vector<uint8_t> JoinPayload(const std::vector<PayloadPiece>& pieces) {
  std::vector<uint8_t> bytes;
  for (const PayloadPiece& piece : pieces) bytes.insert(bytes.end(), piece.bytes.begin(), piece.bytes.end());
  return bytes;
}

}  // namespace spl_test
