// Transport packets listed as one-word records: described as the packet's
// element made alone, with their position, view flags and place in the list
// kept across the list's blocks, whether the flags were set on the record
// or on the element made from it, and whether a pass changed them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_index.h"
#include "analyser/model/element_store.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/ts_elements.h"
#include "spl/tests/ts_builder.h"

namespace {

using model_test::Text;
using spl_test::TsPacket;

SPL_TS::TSPacketHdr Parsed(const std::vector<uint8_t>& packet) {
  SPL_TS::TSPacketHdr h;
  EXPECT_TRUE(h.Parse(packet.data(), static_cast<uint32_t>(packet.size())));
  return h;
}

// Packet i of the test streams: every 5th with an adaptation field (kept
// as an element), the others varying in PID, unit start and counter, and
// one error and one scrambled packet among them.
SPL_TS::TSPacketHdr PacketNumber(int64_t i) {
  spl_test::TsPacketOptions o = spl_test::Counter(static_cast<uint8_t>(i & 15), i % 3 == 0);
  if (i % 5 == 0) o.adaptation = spl_test::PcrField(i * 300, static_cast<uint16_t>(i % 300));
  // A payload that fills the packet: a shorter one would be padded with an
  // adaptation field.
  const size_t payload = o.adaptation ? 100 : SPL_TS::kTSPacketSize - 4;
  std::vector<uint8_t> bytes = TsPacket(static_cast<uint16_t>(0x100 + i % 7), std::vector<uint8_t>(payload, 0x11), o);
  if (i % 11 == 1) bytes[1] |= 0x80;  // transport_error_indicator
  if (i % 13 == 2) bytes[3] |= 0xC0;  // scrambled
  return Parsed(bytes);
}

constexpr int64_t kPastOneBlock = CElementIndex::kBlockSlots + 100;

// A parse of kPastOneBlock packets, listed in steps.
void StagePackets(CElementStore& store) {
  for (int64_t i = 0; i < kPastOneBlock; ++i) {
    ASSERT_TRUE(store.StagePacket(i * 188, PacketNumber(i)));
    if (i % 1000 == 999) store.Publish();
  }
  store.Publish();
}

// Indexes around the list's block edge and a spread of the others.
std::vector<int64_t> Probed() {
  std::vector<int64_t> at;
  for (int64_t i = 0; i < kPastOneBlock; i += i < 40 || i > CElementIndex::kBlockSlots - 40 ? 1 : 997) at.push_back(i);
  return at;
}

TEST(PacketRecords, DescribeAsThePacketMadeAloneAcrossListBlocks) {
  CElementStore store;
  StagePackets(store);
  ASSERT_EQ(store.Count(), kPastOneBlock);
  for (int64_t i : Probed()) {
    const CTSPacketHdrElement alone(i * 188, PacketNumber(i));
    ASSERT_EQ(store.GetKind(i), kKindTSPacket) << i;
    ASSERT_EQ(store.GetLineCount(i), alone.GetLineCount()) << i;
    CTSPacketHdrElement opened(i * 188, PacketNumber(i));
    opened.SetOpen(true);
    ASSERT_EQ(store.GetOpenLineCount(i), opened.GetLineCount()) << i;
    CSyntaxElement* element = store.GetElement(i);
    ASSERT_NE(element, nullptr) << i;
    ASSERT_EQ(Text(*element, false), Text(alone, false)) << i;
    ASSERT_EQ(Text(*element, true), Text(alone, true)) << i;
    ASSERT_EQ(element->Position(), i * 188) << i;
    // Asked again, the same element.
    ASSERT_EQ(store.GetElement(i), element) << i;
  }
}

TEST(PacketRecords, KeepFlagsSetBeforeAndAfterTheirElementIsMade) {
  CElementStore store;
  StagePackets(store);
  for (int64_t i : Probed()) {
    store.OpenElement(i);
    store.SetVisible(i, i % 2 == 0);
  }
  for (int64_t i : Probed()) {
    if (i % 3 == 0) {
      ASSERT_NE(store.GetElement(i), nullptr);  // made from the record now
    }
    ASSERT_TRUE(store.IsOpen(i)) << i;
    ASSERT_EQ(store.IsVisible(i), i % 2 == 0) << i;
    ASSERT_TRUE(store.GetMark(i)) << i;
    const CSyntaxElement* element = store.GetElement(i);
    ASSERT_TRUE(element->IsOpen()) << i;
    ASSERT_EQ(element->IsVisible(), i % 2 == 0) << i;
    store.CloseElement(i);
    ASSERT_FALSE(store.IsOpen(i)) << i;
    ASSERT_FALSE(element->IsOpen()) << i;
  }
  // Untouched ones: closed, visible, unmarked.
  EXPECT_FALSE(store.IsOpen(41));
  EXPECT_TRUE(store.IsVisible(41));
  EXPECT_FALSE(store.GetMark(41));
}

TEST(PacketRecords, PassesSeeEveryPacketAndTheirFlagChangesStay) {
  CElementStore store;
  StagePackets(store);
  int64_t seen = 0;
  store.ForEach([&](int64_t index, CSyntaxElement& e) {
    ASSERT_EQ(e.Kind(), kKindTSPacket);
    ASSERT_EQ(e.Position(), index * 188);
    if (index % 1000 == 7) {
      ASSERT_EQ(Text(e, false), Text(CTSPacketHdrElement(index * 188, PacketNumber(index)), false));
    }
    e.SetVisible(index % 4 != 0);
    e.SetOpen(index % 6 == 0);
    ++seen;
  });
  EXPECT_EQ(seen, kPastOneBlock);
  for (int64_t i : Probed()) {
    ASSERT_EQ(store.IsVisible(i), i % 4 != 0) << i;
    ASSERT_EQ(store.IsOpen(i), i % 6 == 0) << i;
  }
  EXPECT_EQ(store.NextVisible(CElementIndex::kBlockSlots), CElementIndex::kBlockSlots + 1);
  EXPECT_EQ(store.PrevVisible(CElementIndex::kBlockSlots), CElementIndex::kBlockSlots - 1);
  store.SetAllOpen(false);
  store.SetAllMarks(false);
  EXPECT_FALSE(store.IsOpen(CElementIndex::kBlockSlots + 6 * 2));
  EXPECT_FALSE(store.GetMark(CElementIndex::kBlockSlots + 1));
}

// Memory for the elements made from records refused, as when the system
// has none left, for the life of the guard.
struct NoMemoryForPages {
  NoMemoryForPages() { element_pages::RefuseForTest(true); }
  ~NoMemoryForPages() { element_pages::RefuseForTest(false); }
};

TEST(PacketRecords, WithoutMemoryForTheirElementTheyStillDescribeAndKeepTheirFlags) {
  CElementStore store;
  StagePackets(store);
  {
    NoMemoryForPages refused;
    const int64_t record = 1;  // no adaptation field
    EXPECT_EQ(store.GetElement(record), nullptr);
    for (int64_t i : Probed()) {
      const CTSPacketHdrElement alone(i * 188, PacketNumber(i));
      CTextBlock block;
      store.Describe(i, &block);
      ASSERT_EQ(TextBlockToString(block), Text(alone, false)) << i;
      CTextBlock opened;
      store.DescribeOpen(i, &opened);
      ASSERT_EQ(TextBlockToString(opened), Text(alone, true)) << i;
      ASSERT_EQ(store.GetLineCount(i), alone.GetLineCount()) << i;
      int64_t position = -1;
      ASSERT_TRUE(store.Peek(i, [&](const CSyntaxElement& e) { position = e.Position(); }));
      ASSERT_EQ(position, i * 188) << i;
      store.OpenElement(i);
      ASSERT_TRUE(store.IsOpen(i)) << i;
    }
    EXPECT_FALSE(store.Peek(kPastOneBlock, [](const CSyntaxElement&) { FAIL(); }));
    EXPECT_EQ(store.Count(), kPastOneBlock);
  }
  // With memory again, the element is made with the flags the record kept.
  const CSyntaxElement* element = store.GetElement(1);
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(element->IsOpen());
  EXPECT_EQ(element->Position(), 188);
}

TEST(PacketRecords, ALateUnitGoesBetweenThemInPositionOrder) {
  CElementStore store;
  for (int64_t i = 0; i < 10; ++i) ASSERT_TRUE(store.StagePacket(i * 188, PacketNumber(i + 1)));
  // A unit found in a payload, reported after later packets were staged.
  ASSERT_TRUE(store.Append(3 * 188 + 4, std::make_unique<CSyntaxElement>(3 * 188 + 4)));
  for (int64_t i = 10; i < 12; ++i) ASSERT_TRUE(store.StagePacket(i * 188, PacketNumber(i + 1)));
  ASSERT_NE(store.Emplace<CSyntaxElement>(5 * 188 + 4), nullptr);
  store.Publish();
  ASSERT_EQ(store.Count(), 14);
  std::vector<int64_t> positions;
  store.ForEach([&](int64_t, const CSyntaxElement& e) { positions.push_back(e.Position()); });
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(store.GetElement(4)->Position(), 3 * 188 + 4);
  EXPECT_EQ(store.GetElement(7)->Position(), 5 * 188 + 4);
}

class PacketPosition : public testing::TestWithParam<int64_t> {};

// Past what a record holds, the packet is kept as its element.
TEST_P(PacketPosition, ReadsBack) {
  CElementStore store;
  ASSERT_TRUE(store.StagePacket(GetParam(), PacketNumber(1)));
  store.Publish();
  EXPECT_EQ(store.GetElement(0)->Position(), GetParam());
  EXPECT_EQ(Text(*store.GetElement(0), true), Text(CTSPacketHdrElement(GetParam(), PacketNumber(1)), true));
}

INSTANTIATE_TEST_SUITE_P(Positions, PacketPosition,
                         testing::Values(int64_t{0}, (int64_t{1} << 32) + 188, int64_t{20} << 30,
                                         (int64_t{1} << 36) - 188, int64_t{1} << 36, int64_t{1} << 45),
                         [](const auto& info) { return "At" + std::to_string(info.index); });

}  // namespace
