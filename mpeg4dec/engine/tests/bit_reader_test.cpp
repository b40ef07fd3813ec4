// The bit reader past the end of its data, and the start code, GOB and
// resync marker searches.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/texture/coefficient_bits.h"
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/marker_search.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

TEST(CoreBitReader, ReadsZerosPastTheEndAndFlagsTheOverrun) {
  const uint8_t data[3] = {0xAB, 0xCD, 0xEF};
  CoreBitReader r;
  r.Bind(data, 3);
  EXPECT_EQ(r.ReadBits(4), 0xAu);
  EXPECT_EQ(r.ReadBits(16), 0xBCDEu);
  EXPECT_FALSE(r.Overrun());
  EXPECT_EQ(r.ReadBits(12), 0xF00u);
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.BitsLeft(), -8);
  EXPECT_EQ(r.ReadBits(32), 0u);
}

// The coefficient reader against the plain reader: from every starting bit
// of data of every size near the eight-byte loads' limits, through skips of
// 1..30 bits, Peek shows the next 34 bits and PeekWhole the next 64 (zeros
// past the end), and Commit leaves the plain reader where the skips ended,
// false once they ran past the end. The data lies in a buffer of its own
// size, so a load past it is an out-of-bounds read.
TEST(CoefficientBits, ShowsTheStreamBitsFromEveryStartThroughEverySkipAndCommitsThePosition) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 40}) {
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data) b = static_cast<uint8_t>(next());
    const uint64_t topBits34 = ~uint64_t{0} << 30;
    for (int64_t start = 0; start <= static_cast<int64_t>(size) * 8 + 8; ++start) {
      CoreBitReader reader;
      reader.Bind(data.data(), size);
      reader.SeekToBit(start);
      CoreBitReader plain = reader;
      CoefficientBits bits(reader);
      for (int step = 0; step < 12; ++step) {
        ASSERT_EQ(bits.Peek() & topBits34, plain.PeekBits64() & topBits34) << size << " " << start << " " << step;
        ASSERT_EQ(bits.PeekWhole(), plain.PeekBits64()) << size << " " << start << " " << step;
        const int n = 1 + static_cast<int>(next() % 30);
        bits.Skip(n);
        plain.SkipBits(n);
      }
      EXPECT_EQ(bits.Position(), plain.BitPosition()) << size << " " << start;
      EXPECT_EQ(bits.WithinData(), !plain.Overrun()) << size << " " << start;
      EXPECT_EQ(bits.Commit(), !plain.Overrun()) << size << " " << start;
      EXPECT_EQ(reader.BitPosition(), plain.BitPosition()) << size << " " << start;
    }
  }
}

// Where RoomForBlock says so, a block's longest reach (64 codes of 30 bits)
// read with unchecked loads shows the stream's bits and stays inside the
// data, which lies in a buffer of its own size.
TEST(CoefficientBits, ABlockWithRoomTakesItsLongestReachInsideTheData) {
  uint32_t seed = 777;
  for (size_t size : {CoefficientBits::kBlockBytes, CoefficientBits::kBlockBytes + 16,
                      CoefficientBits::kBlockBytes + 40}) {
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    bool room = false;
    for (int64_t start = 0; start <= static_cast<int64_t>(size) * 8; ++start) {
      CoreBitReader reader;
      reader.Bind(data.data(), size);
      reader.SeekToBit(start);
      CoreBitReader plain = reader;
      CoefficientBits bits(reader);
      if (!bits.RoomForBlock()) continue;
      room = true;
      for (int code = 0; code < 64; ++code) {
        ASSERT_EQ(bits.PeekWhole<true>(), plain.PeekBits64()) << size << " " << start << " " << code;
        bits.Skip<true>(30);
        plain.SkipBits(30);
      }
      EXPECT_TRUE(bits.WithinData()) << size << " " << start;
      EXPECT_EQ(bits.Position(), plain.BitPosition()) << size << " " << start;
    }
    // No room in data shorter than the reach, room at the start of longer.
    EXPECT_EQ(room, size > CoefficientBits::kBlockBytes) << size;
  }
}

TEST(CoreBitReader, StuffingIsAWholeByteWhenAlignedAndAlignConsumesNothingThen) {
  const uint8_t data[2] = {0x7F, 0x00};
  CoreBitReader r;
  r.Bind(data, 2);
  int count = 0;
  EXPECT_EQ(r.PeekStuffingBits(count), 0x7Fu);
  EXPECT_EQ(count, 8);
  r.AlignToByte();
  EXPECT_EQ(r.BitPosition(), 0);
  r.SkipBits(3);
  EXPECT_EQ(r.PeekStuffingBits(count), 0x1Fu);
  EXPECT_EQ(count, 5);
  r.AlignToByte();
  EXPECT_EQ(r.BitPosition(), 8);
}

TEST(StartCodeSearch, AShortVideoStartCodeSetsShortHeaderModeUntilAnMpeg4StartCodeIsSeen) {
  BitWriter w;
  w.Bytes({0xFF, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x01, 0xB6, 0x00, 0x00, 0x82, 0x00, 0x00, 0x01, 0xB3, 0, 0, 0, 0});
  const std::vector<uint8_t> data = w.Take();
  CoreBitReader r;
  r.Bind(data.data(), data.size());
  int32_t mode = 0, shortHeader = 0;
  ASSERT_TRUE(FindNextStartCode(r, mode, shortHeader));
  EXPECT_EQ(r.BytePosition(), 1u);  // the short code is not consumed
  EXPECT_EQ(shortHeader, 1);
  EXPECT_EQ(mode, 2);
  r.SkipBits(8);
  ASSERT_TRUE(FindNextStartCode(r, mode, shortHeader));
  EXPECT_EQ(r.ReadBits(8), 0xB6u);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(shortHeader, 0);
  // 00 00 82 is no start code any more.
  ASSERT_TRUE(FindNextStartCode(r, mode, shortHeader));
  EXPECT_EQ(r.ReadBits(8), 0xB3u);
}

TEST(StartCodeSearch, AStartCodeWithoutItsValueByteIsNotFound) {
  const uint8_t data[5] = {0x12, 0x34, 0x00, 0x00, 0x01};
  CoreBitReader r;
  r.Bind(data, sizeof data);
  int32_t mode = 0, shortHeader = 0;
  EXPECT_FALSE(FindNextStartCode(r, mode, shortHeader));
}

TEST(GobStartCode, IsFoundWithinEightBitPositionsAndLeftUnconsumed) {
  for (int offset = 0; offset < 9; ++offset) {
    BitWriter w;
    w.Bits(0x1FF >> (9 - offset), offset).Bits(1, 17).Bits(0x1F, 5).Bits(0, 32);
    const std::vector<uint8_t> data = w.Take();
    CoreBitReader r;
    r.Bind(data.data(), data.size());
    // Leading ones are never part of the code.
    EXPECT_EQ(FindGobStartCode(r), offset < 8) << "offset " << offset;
    if (offset < 8) {
      EXPECT_EQ(r.BitPosition(), offset);
      EXPECT_EQ(r.PeekBits(17), 1u);
    }
  }
}

struct MarkerCase {
  const char* name;
  int type, forward, backward;
  bool binaryOnly;
  int length;
};
class ResyncMarker : public testing::TestWithParam<MarkerCase> {};

TEST_P(ResyncMarker, HasTheStandardLengthAndIsFoundAfterTheStuffing) {
  const MarkerCase& c = GetParam();
  const int length = ResyncMarkerLength(c.type, c.forward, c.backward, c.binaryOnly);
  EXPECT_EQ(length, c.length);
  BitWriter w;
  w.Bits(0b101, 3).Bits(0b01111, 5).Bits(1, length).Bits(0, 16);
  const std::vector<uint8_t> data = w.Take();
  CoreBitReader r;
  r.Bind(data.data(), data.size());
  r.SkipBits(3);
  EXPECT_TRUE(IsResyncMarkerNext(r, length));
  EXPECT_FALSE(IsResyncMarkerNext(r, length + 1));
  EXPECT_FALSE(IsResyncMarkerNext(r, length - 1));
}

// The marker test's quick answer from the two bytes after the stuffing
// against the full look, from every bit position of data rich in stuffing
// and zero bytes, for every marker length, near and past the data's end.
// The data lies in a buffer of its own size: a byte read past it is an
// out-of-bounds read.
TEST(ResyncMarkerSearch, QuickAnswerIsTheFullLooksFromEveryPosition) {
  uint32_t seed = 4242;
  const uint8_t kBytes[] = {0x00, 0x00, 0x00, 0x7F, 0x3F, 0x01, 0x80, 0xFF, 0x5A, 0x02};
  for (int round = 0; round < 400; ++round) {
    seed = seed * 1103515245 + 12345;
    std::vector<uint8_t> data(seed >> 16 & 15);
    for (uint8_t& b : data) {
      seed = seed * 1103515245 + 12345;
      b = kBytes[(seed >> 16) % sizeof kBytes];
    }
    CoreBitReader r;
    r.Bind(data.data(), data.size());
    for (int64_t pos = 0; pos <= static_cast<int64_t>(data.size()) * 8 + 8; ++pos) {
      r.SeekToBit(pos);
      for (int length = 16; length <= 23; ++length)
        ASSERT_EQ(IsResyncMarkerNext(r, length), MarkerFollowsStuffing(r, length))
            << "size " << data.size() << " bit " << pos << " length " << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Vops, ResyncMarker,
                         testing::Values(MarkerCase{"I", 0, 1, 1, false, 17}, MarkerCase{"PFcode1", 1, 1, 1, false, 17},
                                         MarkerCase{"PFcode3", 1, 3, 1, false, 19}, MarkerCase{"SFcode2", 3, 2, 1, false, 18},
                                         MarkerCase{"BFcodes1And1", 2, 1, 1, false, 18},
                                         MarkerCase{"BFcodes2And3", 2, 2, 3, false, 19},
                                         MarkerCase{"BinaryOnlyP", 1, 4, 1, true, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
