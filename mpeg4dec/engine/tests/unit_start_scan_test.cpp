// The driver's start code scan against a byte-by-byte one, on data rich in
// the bytes codes are made of, from every start, with and without the short
// video codes. Each buffer is of its data's size, so a word read past the
// end is an out-of-bounds read.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/unit_start_scan.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

int64_t FindByteByByte(const std::vector<uint8_t>& d, size_t from, bool shortCodes) {
  for (size_t i = from; i + 3 < d.size(); ++i)
    if (d[i] == 0 && d[i + 1] == 0 && (d[i + 2] == 1 || (shortCodes && (d[i + 2] & 0xFC) == 0x80)))
      return static_cast<int64_t>(i);
  return -1;
}

TEST(UnitStartScan, FindsWhatAByteByByteScanFindsFromEveryStart) {
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  SCOPED_TRACE(testing::Message() << "seed " << test_support::Seed());
  // Zeros, code values and their near misses, and other bytes.
  const uint8_t kBytes[] = {0, 0, 0, 1, 2, 0x80, 0x83, 0x84, 0x7F, 0xFF, 0x47, 0x01};
  for (int round = 0; round < 3000; ++round) {
    const size_t size = rng() % 48;
    std::vector<uint8_t> data(size);
    // Dense or sparse zeros: codes near each other, or apart past a word.
    const bool sparse = rng() % 2;
    for (uint8_t& b : data)
      b = sparse && rng() % 6 != 0 ? static_cast<uint8_t>(0x10 + rng() % 0xE0) : kBytes[rng() % sizeof kBytes];
    for (const bool shortCodes : {false, true})
      for (size_t from = 0; from <= size + 1; ++from)
        ASSERT_EQ(mpeg4dec::FindUnitStart(data.data(), data.size(), from, shortCodes),
                  FindByteByByte(data, from, shortCodes))
            << "size " << size << " from " << from << " short " << shortCodes;
  }
}

// A code whose value byte has not arrived is not found yet; one in the last
// bytes of a long run without zeros is.
TEST(UnitStartScan, NeedsTheValueByteAndFindsACodeAtTheEnd) {
  struct Case {
    std::vector<uint8_t> data;
    bool shortCodes;
    int64_t expected;
  };
  const std::vector<uint8_t> run(21, 0x5A);
  auto after = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> d = run;
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
  };
  const Case cases[] = {
      {{0, 0, 1}, false, -1},
      {{0, 0, 1, 0xB6}, false, 0},
      {after({0, 0, 1}), false, -1},
      {after({0, 0, 1, 0xB3}), false, 21},
      {after({0, 0, 0x82, 0x00}), false, -1},
      {after({0, 0, 0x82, 0x00}), true, 21},
      {after({0, 0, 0, 1, 0x20}), false, 22},
      {after({0, 0, 0x84, 0, 0, 1, 0}), true, 24},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mpeg4dec::FindUnitStart(c.data.data(), c.data.size(), 0, c.shortCodes), c.expected)
        << "size " << c.data.size() << " short " << c.shortCodes;
}

}  // namespace
}  // namespace mpeg4dec_test
