#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "spl/bitstream_reader.h"
#include "spl/h264/h264_bitstream_reader.h"
#include "spl/h264/h264_plain_window_reader.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_seed.h"

namespace {

using SPL::BitstreamReader;
using SPL_H264::H264BitstreamReader;
using SPL_H264::H264PlainWindowReader;
using test_support::BitWriter;

// Data in a heap block of exactly its size, so a read past it is caught.
struct Exact {
  explicit Exact(const std::vector<uint8_t>& bytes) : size(static_cast<uint32_t>(bytes.size())) {
    data.reset(new uint8_t[size ? size : 1]);
    std::copy(bytes.begin(), bytes.end(), data.get());
  }
  std::unique_ptr<uint8_t[]> data;
  uint32_t size;
};

TEST(BitstreamReader, ReadsAcrossWordsMostSignificantBitFirst) {
  Exact bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44});
  BitstreamReader r(bytes.data.get(), bytes.size);
  EXPECT_EQ(r.ReadBits(4), 0x1u);
  EXPECT_EQ(r.ReadBits(8), 0x23u);
  EXPECT_EQ(r.PeekBits(24), 0x456789u);
  EXPECT_EQ(r.ReadBits(32), 0x456789ABu);
  EXPECT_EQ(r.GetBitPosition(), 44u);
  EXPECT_EQ(r.ReadBits(0), 0u);
  EXPECT_EQ(r.PeekBits(0), 0u);
  EXPECT_EQ(r.ReadBits(20), 0xCDEF0u);
  r.SkipBits(16);
  EXPECT_EQ(r.ReadBits(16), 0x3344u);
  EXPECT_FALSE(r.Overrun());
}

TEST(BitstreamReader, ReadsZerosPastTheEndAndFlagsTheOverrun) {
  Exact bytes({0xFF});
  BitstreamReader r(bytes.data.get(), bytes.size);
  EXPECT_EQ(r.PeekBits(32), 0xFF000000u);
  EXPECT_FALSE(r.Overrun()) << "peeking does not overrun";
  EXPECT_EQ(r.ReadBits(8), 0xFFu);
  EXPECT_FALSE(r.Overrun()) << "the last bit is still inside";
  EXPECT_EQ(r.ReadBits(32), 0u);
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.GetBitsLeft(), 0u);
}

// Every peek near the end of data of every short size: the bits left, then
// zeros, whether fewer than eight bytes are left of a longer buffer or the
// whole buffer is shorter than eight.
TEST(BitstreamReader, PeeksNearTheEndReadTheBitsLeftThenZeros) {
  for (uint32_t size = 1; size <= 12; ++size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0x81 + 0x13 * i);
    Exact data(bytes);
    for (uint64_t bit = 0; bit <= uint64_t{size} * 8 + 8; ++bit) {
      uint64_t expected = 0;
      for (uint64_t k = 0; k < 32; ++k) {
        const uint64_t at = bit + k;
        const uint32_t value = at < uint64_t{size} * 8 ? (bytes[at / 8] >> (7 - at % 8)) & 1 : 0;
        expected = expected << 1 | value;
      }
      BitstreamReader r(data.data.get(), data.size);
      r.SkipBits(bit);
      ASSERT_EQ(r.PeekBits(32), expected) << "size " << size << " bit " << bit;
    }
  }
}

TEST(BitstreamReader, EmptyAndNullDataReadZeros) {
  BitstreamReader r(nullptr, 100);
  EXPECT_EQ(r.ReadBits(32), 0u);
  EXPECT_TRUE(r.Overrun());
  Exact none({});
  r.Init(none.data.get(), 0);
  EXPECT_EQ(r.ReadBits(1), 0u);
  EXPECT_TRUE(r.Overrun());
}

struct H264BitsCase {
  const char* name;
  std::vector<uint8_t> payload;
  std::vector<int32_t> widths;
  std::vector<uint32_t> values;
};

class H264ReaderDropsEmulationPrevention : public testing::TestWithParam<H264BitsCase> {};

TEST_P(H264ReaderDropsEmulationPrevention, Reads) {
  Exact bytes(GetParam().payload);
  H264BitstreamReader r;
  r.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
  for (size_t i = 0; i < GetParam().widths.size(); ++i)
    EXPECT_EQ(r.ReadBits(GetParam().widths[i]), GetParam().values[i]) << "read " << i;
  EXPECT_FALSE(r.Failed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, H264ReaderDropsEmulationPrevention,
    testing::Values(H264BitsCase{"OneEscape", {0x00, 0x00, 0x03, 0x01, 0x80}, {24}, {0x000001}},
                    H264BitsCase{"EscapeAfterEscape", {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01, 0x80}, {32, 8},
                                 {0x00000000, 0x01}},
                    H264BitsCase{"ThreeAfterAnEscapeIsData", {0x00, 0x00, 0x03, 0x03, 0x00, 0x80}, {24}, {0x000003}},
                    H264BitsCase{"NoEscapeWithoutTwoZeros", {0x00, 0x01, 0x03, 0x00, 0x03}, {16, 8, 16},
                                 {0x0001, 0x03, 0x0003}}),
    [](const auto& info) { return info.param.name; });

struct StopBitCase {
  const char* name;
  std::vector<uint8_t> payload;
  int64_t stopBit;  // payload bit position, -1 for none
};

class H264ReaderStopBit : public testing::TestWithParam<StopBitCase> {};

TEST_P(H264ReaderStopBit, IsTheLastSetPayloadBit) {
  Exact bytes(GetParam().payload);
  H264BitstreamReader r;
  r.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
  EXPECT_EQ(r.FindStopBit(), GetParam().stopBit);
  EXPECT_EQ(r.GetBitPosition(), 0u) << "searched on a copy";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, H264ReaderStopBit,
    testing::Values(StopBitCase{"InTheLastByte", {0x12, 0x34, 0x56, 0x80}, 24},
                    StopBitCase{"ZerosAfterIt", {0x12, 0x34, 0x50, 0x00, 0x00}, 19},
                    StopBitCase{"EscapesAreNoPayload", {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01}, 39},
                    StopBitCase{"ANextStartCodeEndsThePayload", {0x80, 0x40, 0x00, 0x00, 0x01, 0xFF}, 9},
                    StopBitCase{"ZerosBeforeAFourByteCode", {0x11, 0x00, 0x00, 0x00, 0x01, 0xFF}, 7},
                    StopBitCase{"NoneSet", {0x00, 0x00, 0x03, 0x00}, -1},
                    StopBitCase{"Empty", {}, -1}),
    [](const auto& info) { return info.param.name; });

struct UeCase {
  const char* name;
  std::vector<uint8_t> bits;  // the code as bits
  uint32_t value;
};

class H264ReaderExpGolomb : public testing::TestWithParam<UeCase> {};

TEST_P(H264ReaderExpGolomb, DecodesUeAndStaysAligned) {
  BitWriter w;
  for (uint8_t bit : GetParam().bits) w.Bit(bit);
  w.Bits(0xA5, 8);
  Exact bytes(w.Data());
  H264BitstreamReader r;
  r.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
  EXPECT_EQ(r.ReadUE(), GetParam().value);
  EXPECT_EQ(r.ReadBits(8), 0xA5u);
  EXPECT_FALSE(r.Failed());
}

std::vector<uint8_t> Code16() {
  std::vector<uint8_t> bits(16, 0);
  bits.push_back(1);
  for (int i = 0; i < 16; ++i) bits.push_back(i % 2);  // 0101...
  return bits;
}

INSTANTIATE_TEST_SUITE_P(Cases, H264ReaderExpGolomb,
                         testing::Values(UeCase{"One", {1}, 0}, UeCase{"Zero1Zero", {0, 1, 0}, 1},
                                         UeCase{"Zero1One", {0, 1, 1}, 2}, UeCase{"Three", {0, 0, 1, 0, 0}, 3},
                                         UeCase{"Seven", {0, 0, 0, 1, 0, 0, 0}, 7},
                                         UeCase{"SixteenZeros", Code16(), 65535 + 0x5555}),
                         [](const auto& info) { return info.param.name; });

TEST(H264BitstreamReader, SignedExpGolombAlternates) {
  BitWriter w;
  for (uint64_t k = 0; k <= 4; ++k) w.UE(k);
  Exact bytes(w.Data());
  H264BitstreamReader r;
  r.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
  for (int32_t expected : {0, 1, -1, 2, -2}) EXPECT_EQ(r.ReadSE(), expected);
}

TEST(H264BitstreamReader, ThirtyTwoZeroBitsAreABadCodeNotAHang) {
  // Escaped zeros: three raw zero bytes in a row would end the unit.
  Exact bytes({0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0x80});
  H264BitstreamReader r;
  r.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
  EXPECT_EQ(r.ReadUE(), 0xFFFFFFFFu);
  EXPECT_TRUE(r.BadCode());
  EXPECT_FALSE(r.Overrun());
}

TEST(H264BitstreamReader, ZerosPastTheEndEndUeWithAnOverrun) {
  Exact bytes({0x00});
  H264BitstreamReader r;
  r.Init(bytes.data.get(), 1);
  r.ReadUE();
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.Overrun());
}

TEST(H264BitstreamReader, LastBitIsNoOverrunAndTheNextIs) {
  Exact bytes({0x00, 0x00, 0x03, 0x01});
  H264BitstreamReader r;
  r.Init(bytes.data.get(), 4);
  EXPECT_EQ(r.ReadBits(24), 1u);
  EXPECT_FALSE(r.Overrun()) << "the dropped 03 is no payload bit";
  r.ReadBit();
  EXPECT_TRUE(r.Overrun());
}

TEST(H264BitstreamReader, HasBytesCountsBytesLeftToLoad) {
  Exact bytes({0xAA, 0xBB, 0xCC});
  H264BitstreamReader r;
  EXPECT_EQ(r.Init(bytes.data.get(), 3), bytes.data.get() + 2);
  EXPECT_TRUE(r.HasBytes(1));
  r.ReadBits(16);
  EXPECT_TRUE(r.HasBytes(1)) << "no refill yet";
  EXPECT_EQ(r.ReadBit(), 1u);
  EXPECT_FALSE(r.HasBytes(1));
  EXPECT_EQ(r.Init(nullptr, 5), nullptr);
}

// Random sequences of fixed-width fields and Exp-Golomb codes written with
// the test BitWriter read back unchanged by both readers.
enum class Op { Bits, UE, SE };
struct Item {
  Op op;
  int width;
  uint64_t value;
  int64_t signedValue;
};

std::vector<Item> RandomItems(std::mt19937_64& rng, bool expGolomb) {
  std::vector<Item> items;
  const int count = 1 + static_cast<int>(rng() % 200);
  for (int i = 0; i < count; ++i) {
    const int kind = expGolomb ? static_cast<int>(rng() % 3) : 0;
    if (kind == 0) {
      const int width = static_cast<int>(rng() % 33);
      const uint64_t value = width == 0 ? 0 : rng() & (~uint64_t{0} >> (64 - width));
      items.push_back({Op::Bits, width, value, 0});
    } else {
      // Mostly small codes, sometimes up to 2^32 - 2.
      const int magnitude = static_cast<int>(rng() % 33);
      uint64_t value = magnitude == 0 ? 0 : rng() % (uint64_t{1} << magnitude);
      if (value > 0xFFFFFFFEu) value = 0xFFFFFFFEu;
      if (kind == 1) items.push_back({Op::UE, 0, value, 0});
      else {
        const int64_t s = value % 2 ? static_cast<int64_t>((value + 1) / 2) : -static_cast<int64_t>(value / 2);
        items.push_back({Op::SE, 0, 0, s});
      }
    }
  }
  return items;
}

TEST(BitReaders, ReadBackWhatTheBitWriterWrote) {
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  for (int round = 0; round < test_support::Iterations(300); ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    const bool expGolomb = round % 2 == 1;
    const std::vector<Item> items = RandomItems(rng, expGolomb);
    BitWriter w;
    for (const Item& item : items) {
      if (item.op == Op::Bits) w.Bits(item.value, item.width);
      else if (item.op == Op::UE) w.UE(item.value);
      else w.SE(item.signedValue);
    }
    const uint64_t bitCount = w.BitCount();
    if (!expGolomb) {
      Exact bytes(w.Data());
      BitstreamReader r(bytes.data.get(), bytes.size);
      for (const Item& item : items) ASSERT_EQ(r.ReadBits(static_cast<uint32_t>(item.width)), item.value);
      EXPECT_EQ(r.GetBitPosition(), bitCount);
      EXPECT_FALSE(r.Overrun());
    }
    // The H.264 reader sees the payload with emulation prevention added.
    Exact escaped(test_support::AddEmulationPrevention(w.Data()));
    H264BitstreamReader h;
    h.Init(escaped.data.get(), static_cast<int32_t>(escaped.size));
    for (const Item& item : items) {
      if (item.op == Op::Bits) ASSERT_EQ(h.ReadBits(item.width), item.value);
      else if (item.op == Op::UE) ASSERT_EQ(h.ReadUE(), item.value);
      else ASSERT_EQ(h.ReadSE(), item.signedValue);
    }
    EXPECT_FALSE(h.Failed());
  }
}

// Long skips, byte reads and the stop-bit search walk the payload a run of
// bytes at a time. Over payloads dense in zero pairs, escapes, start codes
// and trailing zeros, from every buffer state a few first reads leave, each
// must leave the reader as the bit reads it stands for do.
struct RunCase {
  const char* name;
  // How the operation is done, and how bit reads do the same.
  std::function<void(H264BitstreamReader&, uint32_t, std::vector<uint8_t>&)> fast, slow;
};

// Everything a caller can see of a reader: position, flags, bytes left to
// load, and the bits still to come.
std::vector<uint64_t> Observed(H264BitstreamReader r) {
  std::vector<uint64_t> seen{r.GetBitPosition(), r.Overrun(), r.BadCode(), r.EndFound(), r.IsByteAligned()};
  for (int32_t n = 1; n <= 6; ++n) seen.push_back(r.HasBytes(n));
  for (int i = 0; i < 12; ++i) {
    seen.push_back(r.ReadBits(13));
    seen.push_back(r.Overrun());
  }
  return seen;
}

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class H264ReaderRuns : public testing::TestWithParam<RunCase> {};

TEST_P(H264ReaderRuns, LeaveTheReaderAsBitReadsDo) {
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  const uint8_t special[] = {0, 0, 0, 0, 1, 2, 3, 0x80};
  for (int round = 0; round < test_support::Iterations(3000); ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    // From a special byte in two to one in a hundred.
    const uint32_t density = 2 + static_cast<uint32_t>(rng() % 100);
    std::vector<uint8_t> payload(rng() % 400);
    for (uint8_t& b : payload)
      b = rng() % density == 0 ? special[rng() % 8] : static_cast<uint8_t>(4 + rng() % 252);
    Exact bytes(payload);
    H264BitstreamReader fast;
    fast.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
    // Bit reads of any width up to anywhere in the payload (or past it).
    for (uint64_t lead = rng() % (8 * bytes.size + 24); lead > 0;) {
      const int32_t width = static_cast<int32_t>(std::min<uint64_t>(lead, 1 + rng() % 16));
      fast.ReadBits(width);
      lead -= static_cast<uint64_t>(width);
    }
    H264BitstreamReader slow = fast;
    const uint32_t n = static_cast<uint32_t>(rng() % (8 * bytes.size + 64));
    std::vector<uint8_t> a, b;
    GetParam().fast(fast, n, a);
    GetParam().slow(slow, n, b);
    ASSERT_EQ(a, b);
    ASSERT_EQ(Observed(fast), Observed(slow));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, H264ReaderRuns,
    testing::Values(
        RunCase{"SkipBits",
                [](H264BitstreamReader& r, uint32_t n, std::vector<uint8_t>&) { r.SkipBits(n); },
                [](H264BitstreamReader& r, uint32_t n, std::vector<uint8_t>&) {
                  for (; n >= 16; n -= 16) r.ReadBits(16);
                  r.ReadBits(static_cast<int32_t>(n));
                }},
        RunCase{"ReadBytes",
                [](H264BitstreamReader& r, uint32_t n, std::vector<uint8_t>& out) {
                  out.assign(n / 8, 0);
                  out.push_back(static_cast<uint8_t>(r.ReadBytes(out.data(), n / 8)));
                },
                [](H264BitstreamReader& r, uint32_t n, std::vector<uint8_t>& out) {
                  out.assign(n / 8, 0);
                  uint32_t done = 0;
                  while (done < n / 8 && !r.Failed()) out[done++] = static_cast<uint8_t>(r.ReadBits(8));
                  out.push_back(static_cast<uint8_t>(done));
                }},
        RunCase{"FindStopBit",
                [](H264BitstreamReader& r, uint32_t, std::vector<uint8_t>& out) {
                  const int64_t stop = r.FindStopBit();
                  out.assign(reinterpret_cast<const uint8_t*>(&stop), reinterpret_cast<const uint8_t*>(&stop + 1));
                },
                [](H264BitstreamReader& r, uint32_t, std::vector<uint8_t>& out) {
                  // The last 1 bit a bit-by-bit walk of a copy reads before it overruns.
                  H264BitstreamReader walk = r;
                  int64_t stop = -1;
                  for (;;) {
                    const uint32_t bit = walk.ReadBit();
                    if (walk.Overrun()) break;
                    if (bit) stop = static_cast<int64_t>(walk.GetBitPosition()) - 1;
                  }
                  out.assign(reinterpret_cast<const uint8_t*>(&stop), reinterpret_cast<const uint8_t*>(&stop + 1));
                }}),
    [](const auto& info) { return info.param.name; });

// The window reader stands in for the byte reader at the start of slice
// headers. Over payloads with and without escapes, start codes, long zero
// runs (bad codes) and ends anywhere, every read it makes before leaving
// its window gives what the byte reader gives: value, position, overrun,
// bad code. Payloads of plain bytes up to 32 long never leave it.
TEST(H264PlainWindowReader, ReadsAsTheByteReaderUntilItLeavesItsWindow) {
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  const uint8_t special[] = {0, 0, 0, 0, 1, 2, 3, 0x80};
  for (int round = 0; round < test_support::Iterations(20000); ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    // Every third payload plain; the others from a special byte in two to
    // one in forty.
    const bool plain = round % 3 == 0;
    const uint32_t density = 2 + static_cast<uint32_t>(rng() % 40);
    std::vector<uint8_t> payload(rng() % 90);
    for (uint8_t& b : payload)
      b = !plain && rng() % density == 0 ? special[rng() % 8] : static_cast<uint8_t>(4 + rng() % 252);
    // Zero runs long enough for codes of 29 to 32 and more leading zeros.
    if (!plain && payload.size() > 8 && rng() % 4 == 0)
      std::fill_n(payload.begin() + static_cast<std::ptrdiff_t>(rng() % (payload.size() - 4)), 4, 0);
    Exact bytes(payload);
    H264BitstreamReader slow;
    slow.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
    H264PlainWindowReader window;
    window.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
    for (int read = 0; read < 60; ++read) {
      const int kind = static_cast<int>(rng() % 4);
      const int32_t width = static_cast<int32_t>(rng() % 36) - 1;
      uint64_t a = 0, b = 0;
      if (kind == 0) {
        a = window.ReadBits(width);
        b = slow.ReadBits(width);
      } else if (kind == 1) {
        a = window.ReadBit();
        b = slow.ReadBit();
      } else if (kind == 2) {
        a = window.ReadUE();
        b = slow.ReadUE();
      } else {
        a = static_cast<uint32_t>(window.ReadSE());
        b = static_cast<uint32_t>(slow.ReadSE());
      }
      if (window.LeftWindow()) {
        ASSERT_FALSE(plain && bytes.size <= 32) << "a plain payload left the window";
        break;
      }
      SCOPED_TRACE(testing::Message() << "read " << read << " kind " << kind << " width " << width);
      ASSERT_EQ(a, b);
      ASSERT_EQ(window.GetBitPosition(), slow.GetBitPosition());
      ASSERT_EQ(window.Overrun(), slow.Overrun());
      ASSERT_EQ(window.BadCode(), slow.BadCode());
      ASSERT_EQ(window.Failed(), slow.Failed());
      ASSERT_FALSE(slow.EndFound());
    }
  }
}

// Failed() is one compare against the nearer of the data's end and the
// window's limit: a read to either bound is fine, a bit past the nearer one
// fails, whichever it is.
TEST(H264PlainWindowReader, FailsOneBitPastTheNearerOfDataEndAndLimit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    uint32_t lastGoodBit;  // the furthest position reads may reach
    bool leftWindow;       // whether the bit after it leaves the window
  };
  std::vector<uint8_t> plain40(40, 0x5A);
  std::vector<uint8_t> withPrefix(16, 0x5A);
  withPrefix[10] = withPrefix[11] = 0x00;
  withPrefix[12] = 0x03;
  const Case cases[] = {
      {"data end", std::vector<uint8_t>(8, 0x5A), 64, false},
      // 00 00 at byte 10: reads end 15 bits before it.
      {"start code prefix", withPrefix, 8 * 10 - 15, true},
      // Past the bytes searched for the window's end (33).
      {"searched bytes", plain40, 8 * 31 - 15, true},
      // Exactly the bytes searched, none a prefix: the data's end bounds it.
      {"searched bytes end the data", std::vector<uint8_t>(33, 0x5A), 8 * 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exact bytes(c.payload);
    for (const uint32_t extra : {0u, 1u}) {
      H264PlainWindowReader r;
      r.Init(bytes.data.get(), static_cast<int32_t>(bytes.size));
      uint32_t left = c.lastGoodBit + extra;
      while (left > 0) {
        const uint32_t n = std::min<uint32_t>(left, 32);
        r.ReadBits(static_cast<int32_t>(n));
        left -= n;
      }
      EXPECT_EQ(r.Failed(), extra == 1) << "after " << r.GetBitPosition() << " bits";
      EXPECT_EQ(r.LeftWindow(), extra == 1 && c.leftWindow);
    }
  }
}

// The window's limit is mostly told in line, by whether the searched bytes
// hold two zero bytes in a row; the start code search gives it otherwise.
// Both give the same limit over units of every length around the bytes
// searched, with 00 00 0x, 00 00 and lone zeros anywhere in and after them.
TEST(H264PlainWindowReader, LimitInLineIsTheSearchedLimit) {
  using Reader = H264PlainWindowReader;
  struct Edge {
    const char* what;
    uint32_t size;
    std::vector<uint32_t> zeros;  // positions of zero bytes in 0x5A filler
    uint8_t afterZeros;           // the byte after the last zero
  };
  const Edge edges[] = {
      {"no zero, searched bytes only", 33, {}, 0x5A},
      {"no zero, longer", 34, {}, 0x5A},
      {"prefix at the first position", 40, {0, 1}, 0x01},
      {"prefix at the last position searched", 40, {30, 31}, 0x03},
      {"pair at the last position searched, no prefix", 40, {30, 31}, 0x04},
      {"pair across the searched end", 40, {31, 32}, 0x01},
      {"pair in the last two bytes searched, unit ends", 33, {31, 32}, 0x5A},
      {"lone zeros", 48, {0, 2, 4, 15, 17, 31}, 0x5A},
      {"pair across the two halves", 40, {15, 16}, 0x02},
      {"short unit", 20, {5, 6}, 0x03},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    std::vector<uint8_t> unit(e.size, 0x5A);
    for (const uint32_t at : e.zeros) unit[at] = 0;
    if (!e.zeros.empty() && e.zeros.back() + 1 < e.size) unit[e.zeros.back() + 1] = e.afterZeros;
    Exact bytes(unit);
    EXPECT_EQ(Reader::FindLimit(bytes.data.get(), bytes.size), Reader::SearchLimit(bytes.data.get(), bytes.size));
  }
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  const uint8_t special[] = {0, 0, 0, 1, 2, 3, 4};
  for (int round = 0; round < test_support::Iterations(20000); ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    std::vector<uint8_t> unit(rng() % 70);
    const uint32_t density = 2 + static_cast<uint32_t>(rng() % 60);
    for (uint8_t& b : unit) b = rng() % density == 0 ? special[rng() % 7] : static_cast<uint8_t>(1 + rng() % 255);
    Exact bytes(unit);
    ASSERT_EQ(Reader::FindLimit(bytes.data.get(), bytes.size), Reader::SearchLimit(bytes.data.get(), bytes.size));
  }
}

TEST(H264PlainWindowReader, NullAndEmptyDataReadZerosPastTheEnd) {
  for (const int32_t length : {0, 5}) {
    H264PlainWindowReader r;
    r.Init(nullptr, length);
    EXPECT_EQ(r.ReadBits(7), 0u);
    EXPECT_TRUE(r.Overrun());
    EXPECT_FALSE(r.LeftWindow());
  }
}

}  // namespace

