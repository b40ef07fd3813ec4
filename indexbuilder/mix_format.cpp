/*
 * Turns the index file's records into their fixed byte layout and back. The writers hand an
 * advancing pointer from one Put helper to the next, so the order of the calls is the layout. The
 * readers use absolute offsets instead, which must be changed together with that order. Versions
 * are passed through unchecked.
 */
#include "indexbuilder/mix_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace MpegMIX {

namespace {

uint8_t* PutU16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  return out + 2;
}
template <size_t N>
uint8_t* PutChars(uint8_t* out, const std::array<char, N>& chars) {
  std::copy(chars.begin(), chars.end(), reinterpret_cast<char*>(out));
  return out + N;
}
template <size_t N>
uint8_t* PutUnits(uint8_t* out, const std::array<char16_t, N>& units) {
  for (char16_t u : units) out = PutU16(out, static_cast<uint16_t>(u));
  return out;
}
// Copies all N bytes, so a text that fills the field comes out without a terminator.
template <size_t N>
void GetChars(const uint8_t* in, std::array<char, N>& chars) {
  std::copy(in, in + N, reinterpret_cast<uint8_t*>(chars.data()));
}

}  // namespace

uint16_t LoadU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
uint32_t LoadU32(const uint8_t* in) {
  uint32_t v = 0;
  // Goes from the top byte down: 01 02 00 00 gives 0x00000201 on a host of either byte order.
  for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}
uint64_t LoadU64(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}

// The fields add up to kSize: 2 + 2 + 512 for the path + 8 for the kind = 524.
void Store(const MIX_FILE_HEADER_W& header, uint8_t* out) {
  out = PutU16(out, header.version);
  out = PutU16(out, header.indexCount);
  out = PutUnits(out, header.mediaPath);
  PutUnits(out, header.kindCode);
}

void Store(const MIX_INDEX_HEADER& header, uint8_t* out) {
  out = PutU16(out, header.version);
  // Bytes 2 and 3 hold no field. The zero puts the GUID at offset 4, and LoadIndexHeader skips
  // these bytes, as it does byte 25 and bytes 34 and 35.
  out = PutU16(out, 0);
  const std::array<uint8_t, 16> guid = GuidToBytesLE(header.entryGuid);
  out = std::copy(guid.begin(), guid.end(), out);
  out = PutChars(out, header.typeCode);
  *out++ = header.flags;
  *out++ = 0;
  out = PutU16(out, header.programNumber);
  out = PutU16(out, header.pid);
  out = PutU16(out, header.streamId);
  out = PutU16(out, header.subStreamId);
  out = PutU16(out, 0);
  PutU32(out, header.entryCount);
}

MIX_FILE_HEADER_W LoadFileHeaderW(const uint8_t* in) {
  MIX_FILE_HEADER_W header;
  header.version = LoadU16(in);
  header.indexCount = LoadU16(in + 2);
  for (size_t i = 0; i < header.mediaPath.size(); ++i) header.mediaPath[i] = LoadU16(in + 4 + 2 * i);
  // The kind follows the path's 256 two-byte units: 4 + 512 = 516.
  for (size_t i = 0; i < header.kindCode.size(); ++i) header.kindCode[i] = LoadU16(in + 516 + 2 * i);
  return header;
}

MIX_FILE_HEADER_A LoadFileHeaderA(const uint8_t* in) {
  MIX_FILE_HEADER_A header;
  GetChars(in, header.mediaPath);
  GetChars(in + 256, header.kindCode);
  // This older layout has its version after the texts, at 256 + 4, not at the start.
  header.version = LoadU16(in + 260);
  header.indexCount = LoadU16(in + 262);
  return header;
}

MIX_INDEX_HEADER LoadIndexHeader(const uint8_t* in) {
  MIX_INDEX_HEADER header;
  header.version = LoadU16(in);
  header.entryGuid = GuidFromBytesLE(in + 4);
  GetChars(in + 20, header.typeCode);
  header.flags = in[24];
  header.programNumber = LoadU16(in + 26);
  header.pid = LoadU16(in + 28);
  header.streamId = LoadU16(in + 30);
  header.subStreamId = LoadU16(in + 32);
  header.entryCount = LoadU32(in + 36);
  return header;
}

MIX_INDEX_ENTRY LoadIndexEntry(const uint8_t* in) {
  MIX_INDEX_ENTRY entry;
  // The cast brings negative values back: eight FF bytes read as -1.
  entry.time = static_cast<int64_t>(LoadU64(in));
  entry.number = static_cast<int32_t>(LoadU32(in + 8));
  GetChars(in + 12, entry.typeCode);
  entry.offset = static_cast<int64_t>(LoadU64(in + 16));
  return entry;
}

}  // namespace MpegMIX
