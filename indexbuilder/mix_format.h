#pragma once
// The MIX index file ("vlmix"): one file header, then per indexed stream a
// descriptor followed by its entries. Every field is little-endian with no
// padding, so records are written and read field by field through the
// functions below, never as memory images. The writer (Tarsenel) and the
// reader (Morvale) both use this header.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/com/guid.h"

namespace MpegMIX {

// File header written by the indexer (version 257).
struct MIX_FILE_HEADER_W {
  static constexpr uint16_t kVersion = 0x0101;
  static constexpr size_t kSize = 524;
  static constexpr size_t kPathUnits = 256;

  uint16_t version = kVersion;
  uint16_t indexCount = 0;
  // NUL-terminated UTF-16; the rest of the field is zero.
  std::array<char16_t, kPathUnits> mediaPath{};
  // "M1SS", "M2PR", "M2TR", "MPVA" or "MVOS", without terminator.
  std::array<char16_t, 4> kindCode{};
};

// File header of older files (version 256); only ever read.
struct MIX_FILE_HEADER_A {
  static constexpr uint16_t kVersion = 0x0100;
  static constexpr size_t kSize = 264;
  static constexpr size_t kVersionOffset = 260;

  std::array<char, 256> mediaPath{};  // 8-bit, NUL-terminated
  std::array<char, 4> kindCode{};
  uint16_t version = kVersion;
  uint16_t indexCount = 0;
};

// Stream descriptor. Version 256 is followed directly by its entries;
// version 257 (read only) by a u32 length and that many extension bytes.
struct MIX_INDEX_HEADER {
  static constexpr uint16_t kVersion = 0x0100;
  static constexpr uint16_t kVersionWithExtension = 0x0101;
  static constexpr size_t kSize = 40;

  // Validity flags of the identification fields.
  static constexpr uint8_t kHasProgram = 1;
  static constexpr uint8_t kHasPid = 2;
  static constexpr uint8_t kHasStreamId = 4;
  static constexpr uint8_t kHasSubStreamId = 8;

  uint16_t version = kVersion;
  GUID entryGuid{};
  // NUL-terminated within 4 bytes: "IPB", or empty.
  std::array<char, 4> typeCode{};
  uint8_t flags = 0;
  uint16_t programNumber = 0;
  uint16_t pid = 0;
  uint16_t streamId = 0;
  uint16_t subStreamId = 0;
  uint32_t entryCount = 0;
};

struct MIX_INDEX_ENTRY {
  static constexpr size_t kSize = 24;

  int64_t time = 0;    // display time, 100 ns
  int32_t number = 0;  // display-order number over the whole stream
  // "I", "P", "B", "IDR" or "0", NUL-padded.
  std::array<char, 4> typeCode{};
  int64_t offset = 0;  // byte offset of the picture's access point
};

// Entries with time, number, picture type and offset.
inline constexpr GUID MIX_ENTRY_IPB = MakeGuid("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}");
// The same entries whose picture types all read as "I".
inline constexpr GUID MIX_ENTRY_I = MakeGuid("{E6EC4B9B-3952-4BB5-8BE9-826D48A025C8}");

// Serialisation into exactly kSize bytes.
void Store(const MIX_FILE_HEADER_W& header, uint8_t* out);
void Store(const MIX_INDEX_HEADER& header, uint8_t* out);
// Inline: entries are written by the ten thousand.
inline void Store(const MIX_INDEX_ENTRY& entry, uint8_t* out);

// Reading from at least kSize bytes (the caller checks the size).
MIX_FILE_HEADER_W LoadFileHeaderW(const uint8_t* in);
MIX_FILE_HEADER_A LoadFileHeaderA(const uint8_t* in);
MIX_INDEX_HEADER LoadIndexHeader(const uint8_t* in);
MIX_INDEX_ENTRY LoadIndexEntry(const uint8_t* in);

// Little-endian field access, also for readers walking a file.
uint16_t LoadU16(const uint8_t* in);
uint32_t LoadU32(const uint8_t* in);
uint64_t LoadU64(const uint8_t* in);
// Where the host is little-endian the bytes are the value's own: one store.
template <class Unsigned>
inline uint8_t* PutLittleEndian(uint8_t* out, Unsigned v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof v; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  return out + sizeof v;
}
inline uint8_t* PutU32(uint8_t* out, uint32_t v) { return PutLittleEndian(out, v); }
inline uint8_t* PutU64(uint8_t* out, uint64_t v) { return PutLittleEndian(out, v); }

inline void Store(const MIX_INDEX_ENTRY& entry, uint8_t* out) {
  out = PutU64(out, static_cast<uint64_t>(entry.time));
  out = PutU32(out, static_cast<uint32_t>(entry.number));
  std::memcpy(out, entry.typeCode.data(), entry.typeCode.size());
  out += entry.typeCode.size();
  PutU64(out, static_cast<uint64_t>(entry.offset));
}

}  // namespace MpegMIX
