// The packet cursor's in-line continuation (Continue) against its general
// case (ContinueAnyPiece) in lockstep: packets with and without a length,
// with and without an end search, buffers that overlap, leave gaps, run
// past the packet's end or are empty.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "spl/ps/ps_packet_cursor.h"
#include "spl/ps/ps_start_code.h"

namespace {

using SPL_PS::PacketCursor;

void ExpectSameState(const PacketCursor& inLine, const PacketCursor& general, const char* what) {
  EXPECT_EQ(inLine.bytes_left, general.bytes_left) << what;
  EXPECT_EQ(inLine.next_offset, general.next_offset) << what;
  EXPECT_EQ(inLine.end_search, general.end_search) << what;
}

// Continues both cursors with the same buffer and compares what they hand
// out and keep.
void ContinueBoth(PacketCursor& inLine, PacketCursor& general, int64_t offset, const uint8_t* data, uint32_t size,
                  const char* what) {
  const PacketCursor::Piece a = inLine.Continue(offset, data, size);
  const PacketCursor::Piece b = general.ContinueAnyPiece(offset, data, size);
  EXPECT_EQ(a.skip, b.skip) << what << " at " << offset << " size " << size;
  EXPECT_EQ(a.length, b.length) << what << " at " << offset << " size " << size;
  ExpectSameState(inLine, general, what);
}

TEST(PacketCursor, EdgeBuffersMatchTheGeneralCase) {
  const std::vector<uint8_t> data(64, 0x5A);
  struct Case {
    const char* name;
    uint32_t packetSize;  // 0: not given
    bool search;
    int64_t offset;  // of the continuing buffer; the packet's first 10 bytes end at 110
    uint32_t size;
  };
  const Case cases[] = {
      {"length, buffer fills the packet exactly", 40, false, 110, 30},
      {"length, buffer one byte short of the end", 40, false, 110, 29},
      {"length, buffer one byte past the end", 40, false, 110, 31},
      {"length, buffer after a gap", 40, false, 115, 20},
      {"length, buffer after a gap runs past the end", 40, false, 115, 31},
      {"length, buffer overlapping the last one", 40, false, 105, 20},
      {"length, buffer starting before the packet", 40, false, 90, 10},
      {"length, empty buffer", 40, false, 110, 0},
      {"length, one-byte packet all given", 10, false, 110, 1},
      {"no length, no search, next buffer", 0, false, 110, 64},
      {"no length, no search, gap", 0, false, 120, 64},
      {"no length, no search, overlap", 0, false, 100, 64},
      {"no length, no search, empty", 0, false, 110, 0},
      {"no length, search, next buffer", 0, true, 110, 64},
      {"length with a search, next buffer", 40, true, 110, 20},
  };
  for (const Case& c : cases) {
    PacketCursor begun;
    const uint32_t first = begun.Begin(100, data.data(), 10, c.packetSize, c.search ? &SPL_PS::FindNextPESStart : nullptr);
    ASSERT_EQ(first, 10u) << c.name;
    PacketCursor inLine = begun, general = begun;
    ContinueBoth(inLine, general, c.offset, data.data(), c.size, c.name);
    // And the buffer after it.
    ContinueBoth(inLine, general, inLine.next_offset, data.data(), 16, c.name);
  }
}

// Random packets and buffers, the data now and then holding start codes
// that end a packet without length.
TEST(PacketCursor, RandomBuffersMatchTheGeneralCase) {
  std::mt19937 rng(95);
  std::vector<uint8_t> data(4096);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
  for (size_t i = 0; i + 4 < data.size(); i += 97 + rng() % 400) {
    data[i] = 0, data[i + 1] = 0, data[i + 2] = 1, data[i + 3] = static_cast<uint8_t>(0xC0 + rng() % 0x30);
  }
  for (int packet = 0; packet < 3000; ++packet) {
    const uint32_t packetSize = rng() % 3 == 0 ? 0 : 1 + rng() % 3000;
    const bool search = rng() % 2 == 0;
    int64_t offset = rng() % 1000;
    const uint32_t firstSize = 1 + rng() % 200;
    PacketCursor inLine, general;
    const uint32_t start = static_cast<uint32_t>(rng() % (data.size() - 256));
    inLine.Begin(offset, data.data() + start, firstSize, packetSize, search ? &SPL_PS::FindNextPESStart : nullptr);
    general = inLine;
    offset = inLine.next_offset;
    for (int buffer = 0; buffer < 12; ++buffer) {
      // Mostly the buffer that follows; now and then a gap or an overlap.
      const uint32_t kind = rng() % 8;
      const int64_t at = kind == 0 ? offset + static_cast<int64_t>(rng() % 50)
                         : kind == 1 ? offset - static_cast<int64_t>(rng() % 50)
                                     : offset;
      const uint32_t size = rng() % 10 == 0 ? 0 : static_cast<uint32_t>(rng() % 400);
      const uint32_t from = static_cast<uint32_t>(rng() % (data.size() - 400));
      ContinueBoth(inLine, general, at, data.data() + from, size, "random");
      offset = inLine.next_offset;
    }
  }
}

}  // namespace
