#pragma once
// Builds MIX files byte by byte for the reader's tests and benchmark,
// through the record functions the index builder writes with, plus what it
// never writes: version-256 file headers and descriptors with an extension.

#include <cstdint>
#include <string>
#include <vector>

#include "indexbuilder/mix_format.h"

namespace mix_test {

using Bytes = std::vector<uint8_t>;

// A version-257 file header; the path is stored up to 256 units, and is
// left unterminated when it has 256 or more.
Bytes FileHeaderW(const std::u16string& mediaPath, const std::u16string& kindCode, uint16_t indexCount);
// A version-256 file header with 8-bit text (up to 256 bytes of path).
Bytes FileHeaderA(const std::string& mediaPath, const std::string& kindCode, uint16_t indexCount);

// A descriptor of the given entry GUID with every other field zero but the
// type code "IPB".
MpegMIX::MIX_INDEX_HEADER Descriptor(const GUID& entryGuid = MpegMIX::MIX_ENTRY_IPB);
MpegMIX::MIX_INDEX_ENTRY Entry(int64_t time, int32_t number, const char* type, int64_t offset);
// n entries with distinct fields (times and offsets past 32 bits, types I, P, B
// and IDR in turn), numbered from first.
std::vector<MpegMIX::MIX_INDEX_ENTRY> Entries(size_t n, int32_t first = 0);

// Appends a descriptor (its entry count set to entries.size()) and its
// entries; with an extension the descriptor is of version 257.
void AppendIndex(Bytes& file, MpegMIX::MIX_INDEX_HEADER header, const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries);
void AppendIndex(Bytes& file, MpegMIX::MIX_INDEX_HEADER header, const std::vector<MpegMIX::MIX_INDEX_ENTRY>& entries,
                 const Bytes& extension);

void PutU16(Bytes& file, size_t at, uint16_t value);
void PutU32(Bytes& file, size_t at, uint32_t value);

void WriteFile(const std::string& path, const Bytes& bytes);

// A transport-stream index of 4 entries (PID 0x100, program 1, stream 0xE0,
// with the extension block 1..8), an elementary index of 3 entries stored
// with the types "0", "P" and "IDR", and an index of access points.
Bytes MixedIndexFile();
// The format's worked example: three pictures of an H.264 stream
// "/data/a.264", IDR, P and B in coding order, 25 a second.
Bytes WorkedExample();

}  // namespace mix_test
