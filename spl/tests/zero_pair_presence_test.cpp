// The zero-pair test against a byte-by-byte one, in each form this machine
// has: a pair, a lone zero or a zero cut by the end at every place of every
// length up to past three vector steps, and bytes dense in zeros; the
// fixed-length forms at their lengths. The data ends right before an
// inaccessible page, so a read past it faults.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/cpu/cpu.h"
#include "spl/zero_pair_presence.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/test_seed.h"

namespace {

bool NaiveHasZeroPair(const uint8_t* from, const uint8_t* end) {
  for (const uint8_t* p = from; end - p >= 2; ++p)
    if (p[0] == 0 && p[1] == 0) return true;
  return false;
}

// The fixed-length forms, at a length of theirs: no step in a row, one
// whose last step meets the row's end, and a transport packet's payload.
template <size_t kBytes>
void ExpectFixedFormsAgree(const uint8_t* begin, size_t length, bool expected) {
  if (length != kBytes) return;
  EXPECT_EQ(SPL::HasZeroPairIn<kBytes>(begin), expected);
#if defined(__SSE2__)
  if ((cpu::DetectedFlags() & cpu::kAVX2) != 0) {
    EXPECT_EQ(SPL::zero_pair_presence::AnyAvx2Fixed<kBytes>(begin), expected);
  }
#endif
}

// Every form against the naive test, on `bytes` (at most 512) copied to the
// end of a guarded buffer.
void ExpectAllFormsAgree(const std::vector<uint8_t>& bytes) {
  static test_support::GuardedBuffer buffer(512);
  ASSERT_LE(bytes.size(), buffer.size());
  uint8_t* const begin = buffer.data() + buffer.size() - bytes.size();
  std::copy(bytes.begin(), bytes.end(), begin);
  const uint8_t* const end = begin + bytes.size();
  const bool expected = NaiveHasZeroPair(begin, end);
  EXPECT_EQ(SPL::HasZeroPair(begin, end), expected);
  EXPECT_EQ(SPL::zero_pair_presence::AnySearched(begin, end), expected);
#if defined(__SSE2__)
  if ((cpu::DetectedFlags() & cpu::kAVX2) != 0 && bytes.size() >= 33) {
    EXPECT_EQ(SPL::zero_pair_presence::AnyAvx2Call(begin, end), expected);
  }
#endif
  ExpectFixedFormsAgree<33>(begin, bytes.size(), expected);
  ExpectFixedFormsAgree<65>(begin, bytes.size(), expected);
  ExpectFixedFormsAgree<184>(begin, bytes.size(), expected);
}

TEST(ZeroPairPresence, TellsAPairWhereverItLiesAndNothingElse) {
  struct Plant {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Plant plants[] = {
      {"pair", {0, 0}},
      {"lone zero", {0}},
      {"zeros apart", {0, 7, 0}},
      {"start code", {0, 0, 1}},
  };
  for (size_t length = 0; length <= 200; ++length) {
    ExpectAllFormsAgree(std::vector<uint8_t>(length, 0x5A));
    for (const Plant& plant : plants) {
      // From the start to past the end: a plant the end cuts leaves its
      // first bytes.
      for (size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << plant.name << " at " << at << " of " << length);
        std::vector<uint8_t> bytes(length, 0x5A);
        for (size_t k = 0; k < plant.bytes.size() && at + k < length; ++k) bytes[at + k] = plant.bytes[k];
        ExpectAllFormsAgree(bytes);
      }
    }
  }
}

TEST(ZeroPairPresence, AgreesWithTheByteTestOnBytesDenseInZeros) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    std::vector<uint8_t> bytes(rng() % 260);
    // Zeros sparse enough that a pair is missing about as often as not.
    const uint32_t oneIn = 2 + rng() % 40;
    for (auto& b : bytes) b = rng() % oneIn == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
    ExpectAllFormsAgree(bytes);
    // And a transport packet's payload, which the fixed form tests.
    std::vector<uint8_t> payload(184);
    for (auto& b : payload) b = rng() % oneIn == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
    ExpectAllFormsAgree(payload);
  }
}

}  // namespace
