#pragma once
// Builds and patches ISO media boxes for tests: what FFmpeg does not write
// (damaged tables, odd sizes, 64-bit headers and offsets) made by hand or
// from a real file. Independent of the demultiplexer's own box code.

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// Big-endian fields.
Bytes U8(uint32_t v);
Bytes U16(uint32_t v);
Bytes U24(uint32_t v);
Bytes U32(uint32_t v);
Bytes U64(uint64_t v);
Bytes Cat(std::initializer_list<Bytes> parts);

// A box of type (4 characters) around payload; largeSize writes size 1 and
// the 64-bit size.
Bytes Box(const std::string& type, const Bytes& payload, bool largeSize = false);
// A full box: version and flags, then payload.
Bytes FullBox(const std::string& type, uint8_t version, uint32_t flags, const Bytes& payload);

// A box found in a file: its offset, size and header size.
struct FoundBox {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t header = 8;
};
// The first box along the path of types ("moov/trak/mdia"), descending
// only through those types; size 0 when there is none.
FoundBox FindBox(const Bytes& file, const std::vector<std::string>& path);

// Every 'stco' of a movie-at-the-end file rewritten as 'co64' (offsets stay
// valid: only the movie box, after the data, grows).
Bytes StcoToCo64(const Bytes& file);
// The 8-byte 'free' before 'mdat' merged into a 16-byte large-size 'mdat'
// header; every offset stays valid.
Bytes FreeMdatToLargeMdat(const Bytes& file);
// extra appended at the end of the box the path names, every box on the
// path grown to hold it (a movie box at the end keeps the data offsets).
Bytes GrowBox(const Bytes& file, const std::vector<std::string>& path, const Bytes& extra);

// The n-th track of the movie box (from 0) left without samples: its
// sample tables other than 'stsd' hold no entries, and the boxes that hold
// them shrink (offsets stay valid for a movie box after the data).
Bytes EmptyTrack(const Bytes& file, size_t n);

}  // namespace test_support
