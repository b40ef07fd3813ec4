// Removing emulation_prevention_three_bytes: only a 3 right after two zero
// bytes of the payload goes, wherever it stands, and the runs between the
// removed bytes come through whole; a payload without any is read in place.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"

namespace {

struct RbspCase {
  const char* name;
  std::vector<uint8_t> payload, rbsp;
};

const RbspCase kCases[] = {
    {"empty", {}, {}},
    {"no three", {1, 2, 0, 0, 1, 5}, {1, 2, 0, 0, 1, 5}},
    {"three at the start", {3, 0, 0}, {3, 0, 0}},
    {"emulation in the middle", {7, 0, 0, 3, 1, 9}, {7, 0, 0, 1, 9}},
    {"emulation as the last byte", {0, 0, 3}, {0, 0}},
    {"three zeros then three", {0, 0, 0, 3, 2}, {0, 0, 0, 2}},
    {"two in a row", {0, 0, 3, 0, 0, 3, 0}, {0, 0, 0, 0, 0}},
    {"a removed three ends the zero run", {0, 0, 3, 3}, {0, 0, 3}},
    {"one zero is not enough", {0, 3, 0, 0, 3, 3}, {0, 3, 0, 0, 3}},
    {"zero three zero three", {0, 0, 3, 0, 3}, {0, 0, 0, 3}},
};

TEST(RbspOf, RemovesOnlyThreesAfterTwoZeros) {
  for (const RbspCase& c : kCases) {
    std::vector<uint8_t> out = {42, 42};  // whatever a previous slice left
    h264walk::RbspOf(c.payload.data(), c.payload.size(), out);
    EXPECT_EQ(out, c.rbsp) << c.name;
  }
}

TEST(RbspView, IsThePayloadItselfUnlessAThreeGoes) {
  for (const RbspCase& c : kCases) {
    std::vector<uint8_t> scratch = {42, 42};
    const std::span<const uint8_t> view = h264walk::RbspView(c.payload.data(), c.payload.size(), scratch);
    EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), c.rbsp) << c.name;
    EXPECT_EQ(view.data() == c.payload.data(), c.payload == c.rbsp) << c.name;
  }
}

}  // namespace
