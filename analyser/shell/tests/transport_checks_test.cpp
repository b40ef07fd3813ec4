// The transport-stream report: the three checks on fixtures with edited
// bytes (a changed counter, a dropped packet, a flagged discontinuity, a
// destroyed PES header), on built stores for the PCR intervals and the
// start indicators, and the report's text.

#include "analyser/shell/transport_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "analyser/shell/multiplex_fields.h"
#include "analyser/shell/stream_table.h"
#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/tests/store_builder.h"
#include "spl/ps/ps_time_stamp.h"
#include "tests/support/test_data.h"

namespace {

using shell_test::Packet;
using shell_test::ParsedFixture;
using shell_test::StoreBuilder;

constexpr size_t kPacket = 188;
constexpr uint16_t kVideo = 0x100;
// The checks look only at the PIDs they are given, so packets of other PIDs in a store must not
// change a result.
const std::vector<uint16_t> kPids = {0x100, 0x101};

// The packets of a 188-byte transport stream, as the bytes say.
struct RawPacket {
  size_t offset;
  uint16_t pid;
  bool unitStart;
  // The adaptation_field_control bits: 1 is payload only, 2 an adaptation field only, 3 both.
  int control;
  int counter;
};

// Steps from byte 0 without looking for the sync byte, so the data must begin on a packet; an
// incomplete packet at the end is left out. The bytes 47 41 00 1A give PID 0x100, a unit start,
// control 1 and counter 10.
std::vector<RawPacket> Packets(const std::vector<uint8_t>& ts) {
  std::vector<RawPacket> packets;
  for (size_t at = 0; at + kPacket <= ts.size(); at += kPacket)
    packets.push_back({at, static_cast<uint16_t>((ts[at + 1] & 0x1F) << 8 | ts[at + 2]), (ts[at + 1] & 0x40) != 0,
                       ts[at + 3] >> 4 & 3, ts[at + 3] & 0x0F});
  return packets;
}

// The n-th payload packet of a PID that starts no unit and has no
// adaptation field.
RawPacket PlainPacket(const std::vector<uint8_t>& ts, uint16_t pid, int n) {
  // The count n starts at 0 and stands last in the condition, so it goes down only for packets
  // that pass all the other tests.
  for (const RawPacket& p : Packets(ts))
    if (p.pid == pid && !p.unitStart && p.control == 1 && n-- == 0) return p;
  // This marks the test as failed but does not stop it: the caller goes on with a zeroed packet at
  // offset 0.
  ADD_FAILURE() << "no such packet";
  return {};
}

// Store index of the TS packet element at a byte offset.
int64_t ElementAt(const CElementStore& store, size_t offset) {
  // Stays -1 when no packet begins at the offset. ForEach runs on after a match, so the test for
  // found < 0 keeps the first one.
  int64_t found = -1;
  store.ForEach([&](int64_t i, const CSyntaxElement& e) {
    if (found < 0 && TransportPacketOf(e) && e.Position() == static_cast<int64_t>(offset)) found = i;
  });
  return found;
}

// The upper four bits, scrambling and adaptation control, are kept. The counter is taken modulo
// 16, so callers may pass sums: 13 + 5 is written as 2.
void SetCounter(std::vector<uint8_t>& ts, size_t offset, int counter) {
  ts[offset + 3] = static_cast<uint8_t>((ts[offset + 3] & 0xF0) | (counter & 0x0F));
}

TEST(ContinuityCheck, TheFixturesHaveNoErrors) {
  for (const char* fixture : {"ts_mpeg2_mp2.ts", "ts_two_programs.ts", "m2ts_h264_ac3.m2ts"}) {
    ParsedFixture parsed(fixture);
    const std::vector<uint16_t> pids = BuildStreamTable(parsed.store, parsed.Kind()).Keys();
    // The number of PIDs is checked first because an empty list would let the three checks pass
    // without looking at anything. The name is made a std::string so that the text is compared and
    // not the pointers.
    EXPECT_EQ(pids.size(), std::string(fixture) == "ts_two_programs.ts" ? 4u : 2u);
    EXPECT_TRUE(CheckContinuity(parsed.store, pids).empty()) << fixture;
    EXPECT_TRUE(CheckStartIndicators(parsed.store, pids).empty()) << fixture;
    EXPECT_TRUE(CheckPcrIntervals(parsed.store, pids).empty()) << fixture;
  }
}

// After a break the check goes on from the counter it read, not from the one it waited for. If 7
// is changed to 12, the first break is 7 against 12, and the next packet, still 8, breaks against
// 13.
TEST(ContinuityCheck, AChangedCounterBreaksAtItsPacketAndAtTheNext) {
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  const RawPacket p = PlainPacket(ts, kVideo, 20);
  SetCounter(ts, p.offset, p.counter + 5);
  ParsedFixture parsed(ts);
  const auto breaks = CheckContinuity(parsed.store, kPids);
  ASSERT_EQ(breaks.size(), 2u);
  const int64_t element = ElementAt(parsed.store, p.offset);
  EXPECT_EQ(breaks[0].element, element);
  EXPECT_EQ(breaks[0].pid, kVideo);
  EXPECT_EQ(breaks[0].expected, p.counter);
  EXPECT_EQ(breaks[0].real, (p.counter + 5) & 15);
  EXPECT_GT(breaks[1].element, element);
  EXPECT_EQ(breaks[1].expected, (p.counter + 6) & 15);
  EXPECT_EQ(breaks[1].real, (p.counter + 1) & 15);
}

// Taking out all 188 bytes keeps the later packets aligned. If the packet with counter 7 is gone,
// its successor brings 8 where 7 is due, and from there the count runs on, so there is no second
// break.
TEST(ContinuityCheck, ADroppedPacketIsOneBreakAtTheNextPacketOfItsPid) {
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  const RawPacket dropped = PlainPacket(ts, kVideo, 30);
  ts.erase(ts.begin() + static_cast<std::ptrdiff_t>(dropped.offset),
           ts.begin() + static_cast<std::ptrdiff_t>(dropped.offset + kPacket));
  ParsedFixture parsed(ts);
  const auto breaks = CheckContinuity(parsed.store, kPids);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].expected, dropped.counter);
  EXPECT_EQ(breaks[0].real, (dropped.counter + 1) & 15);
  const auto* packet = TransportPacketOf(*parsed.store.GetElement(breaks[0].element));
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->GetPID(), kVideo);
}

// Every counter of the video PID from its n-th PCR packet on moves by 5:
// one jump, at that packet.
std::vector<uint8_t> CountersJumpAtAPcrPacket(bool flagged, size_t* jumpOffset) {
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  bool jumped = false;
  int pcrPackets = 0;
  for (const RawPacket& p : Packets(ts)) {
    if (p.pid != kVideo) continue;
    // The length byte must be above 0 before the flags are read, for with a length of 0 the next
    // byte is already payload. Control 2 is left out because the jump needs a packet with payload:
    // others do not take part in the counter check.
    const bool pcr = p.control == 3 && ts[p.offset + 4] > 0 && (ts[p.offset + 5] & 0x10);
    if (!jumped && pcr && ++pcrPackets == 4) {
      jumped = true;
      *jumpOffset = p.offset;
      if (flagged) ts[p.offset + 5] |= 0x80;  // discontinuity_indicator
    }
    // The jump packet and all later ones of the PID move by the same 5, so the steps between them
    // stay 1. p.counter was read before any edit, so the shift is not added up.
    if (jumped) SetCounter(ts, p.offset, p.counter + 5);
  }
  EXPECT_TRUE(jumped);
  return ts;
}

TEST(ContinuityCheck, AFlaggedDiscontinuityAllowsAnyCounter) {
  size_t offset = 0;
  ParsedFixture flagged(CountersJumpAtAPcrPacket(true, &offset));
  EXPECT_TRUE(CheckContinuity(flagged.store, kPids).empty());
  // The same jump without the flag must break once; this shows that the flag, and not the choice
  // of packet, silenced the check above.
  ParsedFixture unflagged(CountersJumpAtAPcrPacket(false, &offset));
  const auto breaks = CheckContinuity(unflagged.store, kPids);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].element, ElementAt(unflagged.store, offset));
}

TEST(ContinuityCheck, RepeatsBreakPacketsWithoutPayloadAreSkippedAndFifteenWrapsToZero) {
  CElementStore store;
  StoreBuilder(store)
      .TsPacket(Packet(0x100).Counter(14))               // first: any counter
      .TsPacket(Packet(0x100).Counter(15))
      .TsPacket(Packet(0x100).Counter(3).Field(7, false))  // no payload: neither counts nor moves
      .TsPacket(Packet(0x100).Counter(0))
      .TsPacket(Packet(0x100).Counter(0))                  // a repeated counter is a break
      .TsPacket(Packet(0x200).Counter(9))                  // another PID
      .TsPacket(Packet(0x100).Counter(1));
  const auto breaks = CheckContinuity(store, kPids);
  // The elements count from 0 with the packets of other PIDs and those without payload, so the
  // repeated 0 is element 4. It breaks because no file bytes are passed here that could prove it a
  // copy. The 1 after it is in order again.
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].element, 4);
  EXPECT_EQ(breaks[0].expected, 1);
  EXPECT_EQ(breaks[0].real, 0);
  // A PID listed twice is checked twice and its break reported twice; the list is not cleared of
  // duplicates.
  EXPECT_EQ(CheckContinuity(store, std::vector<uint16_t>{0x100, 0x100}).size(), 2u) << "checked per stream";
}

// Packets of one PID 188 bytes apart in a store, and the file bytes they
// stand for: each payload filled with its own byte.
struct RepeatPacket {
  int counter;
  uint8_t fill;
};

struct RepeatCase {
  const char* name;
  std::vector<RepeatPacket> packets;
  std::vector<std::pair<int64_t, int>> breaks;  // element, real counter
  // False makes every read of the file fail.
  bool readable = true;
};

class RepeatedCounters : public testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedCounters, OneCopyOfAPacketIsNoBreak) {
  CElementStore store;
  StoreBuilder build(store);
  std::vector<uint8_t> file;
  for (const RepeatPacket& p : GetParam().packets) {
    // The position is the size of the file before this packet's bytes are added, so the element
    // points at its own packet. The element must therefore be built before the bytes are appended.
    build.At(static_cast<int64_t>(file.size())).TsPacket(Packet(kVideo).Counter(p.counter));
    file.push_back(0x47);
    // These bytes say what the element says: PID 0x100, no unit start, payload only, and the
    // counter in the low four bits, 0x14 for counter 4. The fill byte alone then decides whether
    // two packets with one counter are copies.
    file.insert(file.end(), {0x01, 0x00, static_cast<uint8_t>(0x10 | p.counter)});
    file.insert(file.end(), kPacket - 4, p.fill);
  }
  const bool readable = GetParam().readable;
  const FileBytes bytes = [&](int64_t position, uint8_t* data, size_t size) {
    // A read that would pass the end fails as a whole and copies nothing. The negative position is
    // ruled out before the cast, which would turn it into a huge number.
    if (!readable || position < 0 || static_cast<size_t>(position) + size > file.size()) return false;
    std::copy_n(file.begin() + position, size, data);
    return true;
  };
  std::vector<std::pair<int64_t, int>> found;
  for (const CounterBreak& b : CheckContinuity(store, kPids, bytes)) found.emplace_back(b.element, b.real);
  EXPECT_EQ(found, GetParam().breaks);
}

// A repeat passes only if its bytes can be read and equal those of the packet before, and only
// once per packet. In 3 4 4 4 5 element 3 is the second copy and breaks, while in 3 4 4 5 5 each
// packet has one copy of its own and none breaks. A break does not upset the 5 that follows.
INSTANTIATE_TEST_SUITE_P(
    Table, RepeatedCounters,
    testing::Values(RepeatCase{"ADuplicate", {{3, 1}, {4, 2}, {4, 2}, {5, 3}}, {}},
                    RepeatCase{"ADuplicateOfTheFirstPacket", {{7, 1}, {7, 1}, {8, 2}}, {}},
                    RepeatCase{"ASecondDuplicateInARow", {{3, 1}, {4, 2}, {4, 2}, {4, 2}, {5, 3}}, {{3, 4}}},
                    RepeatCase{"DuplicatesOfTwoPacketsInARow", {{3, 1}, {4, 2}, {4, 2}, {5, 3}, {5, 3}}, {}},
                    RepeatCase{"ARepeatedCounterOnOtherBytes", {{3, 1}, {4, 2}, {4, 9}, {5, 3}}, {{2, 4}}},
                    RepeatCase{"ARepeatThatCannotBeRead", {{3, 1}, {4, 2}, {4, 2}, {5, 3}}, {{2, 4}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits of whole packets, applied from the end so the offsets hold.
struct PacketEdit {
  size_t offset;
  int copies;  // -1 drops the packet, n > 0 inserts n copies after it
};

std::vector<uint8_t> Edited(std::vector<uint8_t> ts, std::vector<PacketEdit> edits, size_t packetSize) {
  // The highest offset goes first: a drop or an insertion at 1880 moves only what lies behind it,
  // so an edit meant for 188 still finds its packet. All offsets refer to the bytes before any
  // edit.
  std::sort(edits.begin(), edits.end(), [](const PacketEdit& a, const PacketEdit& b) { return a.offset > b.offset; });
  for (const PacketEdit& e : edits) {
    const auto at = ts.begin() + static_cast<std::ptrdiff_t>(e.offset);
    if (e.copies < 0) {
      ts.erase(at, at + static_cast<std::ptrdiff_t>(packetSize));
      continue;
    }
    // The packet is copied out because a vector must not insert a range of its own elements. The
    // insert may also move the storage, so the place is worked out anew from the offset for each
    // copy.
    const std::vector<uint8_t> packet(at, at + static_cast<std::ptrdiff_t>(packetSize));
    for (int n = 0; n < e.copies; ++n)
      ts.insert(ts.begin() + static_cast<std::ptrdiff_t>(e.offset + packetSize), packet.begin(), packet.end());
  }
  return ts;
}

TEST(ContinuityCheck, DroppedPacketsAndARewrittenCounterAreBreaksAndADuplicateIsNone) {
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  std::vector<PacketEdit> edits;
  // (waiting, real) of each break, in file order.
  std::vector<std::pair<int, int>> expected;
  // The packets are chosen from the unedited stream, and nothing is dropped until Edited runs, so
  // each n counts the same packets throughout. The rising n keep the expected breaks in file order
  // and well apart.
  for (int n : {10, 40, 70, 100}) {
    const RawPacket dropped = PlainPacket(ts, kVideo, n);
    edits.push_back({dropped.offset, -1});
    expected.emplace_back(dropped.counter, (dropped.counter + 1) & 15);
  }
  // The previous packet's counter on other bytes: a break there and at the next packet.
  const RawPacket rewritten = PlainPacket(ts, kVideo, 130);
  // Adding 15 modulo 16 is one step back, also from 0 to 15. With counter 6 rewritten to 5, the
  // packet is a break of 6 against 5; the check then waits for 6 again and meets 7, the second
  // break.
  const int previous = (rewritten.counter + 15) & 15;
  SetCounter(ts, rewritten.offset, previous);
  expected.emplace_back(rewritten.counter, previous);
  expected.emplace_back(rewritten.counter, (rewritten.counter + 1) & 15);
  edits.push_back({PlainPacket(ts, kVideo, 160).offset, 1});  // one copy: no break
  const RawPacket tripled = PlainPacket(ts, kVideo, 190);
  edits.push_back({tripled.offset, 2});  // the second copy breaks
  // With counter 9 the first copy passes and the second is read where 10 is due. The packet after
  // it does bring 10, so there is only this one break.
  expected.emplace_back((tripled.counter + 1) & 15, tripled.counter);

  ParsedFixture parsed(Edited(ts, edits, kPacket));
  std::vector<std::pair<int, int>> found;
  for (const CounterBreak& b : CheckContinuity(parsed.store, kPids, BytesOfFile(parsed.path))) {
    EXPECT_EQ(b.pid, kVideo);
    found.emplace_back(b.expected, b.real);
  }
  EXPECT_EQ(found, expected);
}

TEST(ContinuityCheck, ADuplicated192BytePacketIsNoBreak) {
  constexpr size_t k192 = 192;
  const std::vector<uint8_t> m2ts = test_support::ReadTestData("m2ts_h264_ac3.m2ts");
  // The 30th packet of the first elementary PID that starts no unit.
  std::map<uint16_t, int> seen;
  size_t offset = 0;
  // An offset of 0 means nothing found yet, and finding one ends the loop. Each packet has 4 bytes
  // in front of its sync byte, so the header is read from at + 4.
  for (size_t at = 0; at + k192 <= m2ts.size() && offset == 0; at += k192) {
    const uint8_t* p = m2ts.data() + at + 4;
    const uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
    // The PID range leaves out tables below 0x1000 and the null packets at 0x1FFF. Comparing p[3]
    // >> 4 with 1 asks for an unscrambled packet with payload only. The counter stands last so
    // that only such packets are counted.
    if (pid >= 0x1000 && pid != 0x1FFF && !(p[1] & 0x40) && (p[3] >> 4) == 1 && ++seen[pid] == 30) offset = at;
  }
  ASSERT_NE(offset, 0u);
  // The copy takes all 192 bytes, the 4 in front included, so both packets are alike throughout.
  ParsedFixture parsed(Edited(m2ts, {{offset, 1}}, k192));
  const std::vector<uint16_t> pids = BuildStreamTable(parsed.store, parsed.Kind()).Keys();
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(CheckContinuity(parsed.store, pids, BytesOfFile(parsed.path)).empty());
  EXPECT_EQ(CheckContinuity(parsed.store, pids).size(), 1u) << "unread, the copy is a break";
}

TEST(StartIndicatorCheck, AStartPacketWhosePesHeaderIsDestroyedIsReported) {
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  size_t destroyed = 0;
  int starts = 0;
  for (const RawPacket& p : Packets(ts)) {
    if (p.pid != 0x101 || !p.unitStart || ++starts != 5) continue;
    // The payload follows the 4 header bytes and, with control 3, the length byte and as many
    // bytes as it says: a length of 7 puts it at 12. The assertion makes sure that the byte to be
    // changed is the 01 of the start code 00 00 01.
    const size_t payload = p.offset + 4 + (p.control == 3 ? 1 + ts[p.offset + 4] : 0);
    ASSERT_EQ(ts[payload + 2], 1);
    ts[payload + 2] = 0;  // 00 00 00 C0: no start code
    destroyed = p.offset;
    break;
  }
  ParsedFixture parsed(ts);
  const auto faults = CheckStartIndicators(parsed.store, kPids);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].element, ElementAt(parsed.store, destroyed));
  EXPECT_EQ(faults[0].pid, 0x101);
}

TEST(StartIndicatorCheck, TablesBetweenAStartAndItsPesArePassedOver) {
  CElementStore store;
  StoreBuilder(store)
      .TsPacket(Packet(0x100).Start()).Pmt(1, {0x100}).Pat(1, 0x1000).TsPacket(Packet(0x1FFF))  // tables float
      .TsPacket(Packet(0x100).Start()).Pes(0xE0)         // 4 5: a PES: fine
      .TsPacket(Packet(0x300).Start()).TsPacket(Packet(0x100))  // 6: PID not listed
      .TsPacket(Packet(0x100).Start()).TsPacket(Packet(0x100))  // 8: another packet: reported
      .TsPacket(Packet(0x100).Start());                         // 10: the last element: never
  // The elements are not in the order of the calls: the packet of PID 0x1FFF stands at 1, before
  // the two tables added ahead of it. The element numbers below depend on this, so it is checked
  // first.
  ASSERT_EQ(shell_test::Kinds(store), "1 1 11 14 1 2 1 1 1 1 1");
  const auto faults = CheckStartIndicators(store, kPids);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].element, 0) << "only tables follow it up to another packet";
  EXPECT_EQ(faults[1].element, 8);
}

// Unlike a start packet that is itself the last element, this one has something after it, a table,
// and is reported although no other packet follows.
TEST(StartIndicatorCheck, AStartFollowedOnlyByTablesUpToTheEndIsReported) {
  CElementStore store;
  StoreBuilder(store).TsPacket(Packet(0x100).Start()).Pmt(1, {0x100});
  const auto faults = CheckStartIndicators(store, kPids);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].element, 0);
}

struct PcrCase {
  const char* name;
  std::vector<int64_t> pcrs;  // one packet each; -1: a packet flagging a discontinuity, without PCR
  // The expected deltas in ticks of 90 kHz, in the order of the packets.
  std::vector<int64_t> reported;
};

class PcrIntervals : public testing::TestWithParam<PcrCase> {};

TEST_P(PcrIntervals, AreReportedAbove100MsOrGoingBack) {
  CElementStore store;
  StoreBuilder build(store);
  for (int64_t pcr : GetParam().pcrs) {
    Packet packet = Packet(0x100).Field(7);
    if (pcr < 0) packet.Discontinuity();
    else packet.Pcr(pcr);
    // Each packet is followed by one of another PID whose PCR is 0. If the PIDs were mixed up,
    // steps back to 0 would be reported.
    build.TsPacket(packet).TsPacket(Packet(0x101).Field(7).Pcr(0));
  }
  std::vector<int64_t> deltas;
  for (const PcrStep& step : CheckPcrIntervals(store, std::vector<uint16_t>{0x100})) deltas.push_back(step.delta);
  EXPECT_EQ(deltas, GetParam().reported);
}

// From kWrap - 4500 to 4500 the clock passes its wrap and moves on by 9000 ticks, exactly the
// limit, so nothing is reported.
const int64_t kWrap = SPL_PS::kTimeStampWrap;

// The limit of 9000 ticks, 100 ms, is itself allowed. A step back by one tick is reported as -1
// and not taken for a wrap. In the discontinuity case the step from 0 to 90000 is not measured,
// because the flagged packet lies between them.
INSTANTIATE_TEST_SUITE_P(
    Table, PcrIntervals,
    testing::Values(PcrCase{"ExactlyNineThousandIsFine", {0, 9000, 18000}, {}},
                    PcrCase{"NineThousandAndOneIsReported", {0, 9001}, {9001}},
                    PcrCase{"BackwardsIsReported", {18000, 17999}, {-1}},
                    PcrCase{"ADiscontinuityStartsAfresh", {0, -1, 90000, 99000}, {}},
                    PcrCase{"TheWrapOfTheCounterIsNoStepBack", {kWrap - 4500, 4500}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcrIntervalCheck, TheGapsOfTheFixtureAreItsPcrStepsAbove9000) {
  ParsedFixture parsed("ts_pcrgap.ts");
  const std::vector<uint8_t> ts = test_support::ReadTestData("ts_pcrgap.ts");
  // The PCR bases of the video PID, read from the bytes.
  std::vector<std::pair<size_t, int64_t>> pcrs;
  for (const RawPacket& p : Packets(ts)) {
    const uint8_t* b = ts.data() + p.offset;
    // Packets without payload count here, for control 2 can carry a PCR as well as 3 can.
    if (p.pid != kVideo || p.control < 2 || b[4] == 0 || !(b[5] & 0x10)) continue;
    // The base has 33 bits: four whole bytes and the top bit of the fifth. The first byte is
    // widened to 64 bits because shifting it by 25 can overflow an int. The last bytes 2D 80 alone
    // give 45 * 2 + 1, 91.
    pcrs.emplace_back(p.offset, int64_t{b[6]} << 25 | b[7] << 17 | b[8] << 9 | b[9] << 1 | b[10] >> 7);
  }
  std::vector<std::pair<int64_t, int64_t>> expected;
  for (size_t i = 1; i < pcrs.size(); ++i)
    if (pcrs[i].second - pcrs[i - 1].second > 9000)
      expected.emplace_back(ElementAt(parsed.store, pcrs[i].first), pcrs[i].second - pcrs[i - 1].second);
  std::vector<std::pair<int64_t, int64_t>> reported;
  for (const PcrStep& s : CheckPcrIntervals(parsed.store, std::vector<uint16_t>{kVideo, 0x101}))
    reported.emplace_back(s.element, s.delta);
  // Without this, two empty lists would agree and the comparison below would prove nothing.
  EXPECT_GT(expected.size(), 5u);
  EXPECT_EQ(reported, expected);
}

TEST(ReportText, SaysEachCheckFoundNoErrors) {
  CElementStore store;
  // A single packet gives no check anything to compare: its counter is the first, and it has
  // neither a unit start nor a PCR.
  StoreBuilder(store).TsPacket(Packet(0x100).Counter(3));
  EXPECT_EQ(ReportText(store, true, kPids),
            "TS counters: \n        No errors\n\n"
            "Start indicators: \n        No errors\n\n"
            "Delta PCR: \n        No errors\n\n");
}

TEST(ReportText, SaysAFileThatIsNoTransportStreamIsNone) {
  CElementStore store;
  EXPECT_EQ(ReportText(store, false, kPids),
            "TS counters: \n            It is not transport stream!\n\n"
            "Start indicators: \n            It is not transport stream!\n\n"
            "Delta PCR: \n            It is not transport stream!\n\n");
  // The sentence belongs to the text only; the rows stay empty.
  EXPECT_TRUE(ReportRows(ReportCheck::kCounters, store, false, kPids).empty());
}

TEST(ReportText, ListsEachCheckUnderItsHeaderLine) {
  CElementStore store;
  StoreBuilder(store)
      .TsPacket(Packet(0x100).Counter(4).Start())
      .TsPacket(Packet(0x100).Counter(9).Field(7).Pcr(1000))
      .TsPacket(Packet(0x101).Counter(0).Field(7).Pcr(5000))
      .TsPacket(Packet(0x100).Counter(10).Field(7).Pcr(100000));
  // Rows are numbered from 1, packets by their element from 0. Counter 4 is followed by 9 where 5
  // is due, and 10 then fits. The start packet is followed by another packet. The PCRs of 0x100
  // are 99000 ticks apart, 1100 ms, shown as 1 s and 100 ms; the only PCR of 0x101 has nothing to
  // be measured against.
  EXPECT_EQ(ReportText(store, true, kPids),
            "TS counters: \n"
            "#\t\tPackNumber\tPID\t\tWaiting counter\tReal counter \n"
            "1 \t\t1 \t\t0x100 \t\t5 \t\t9 \n"
            "\n"
            "Start indicators: \n"
            "#\t\tPackNumber\tPID\n"
            "1 \t\t0 \t\t0x100 \n"
            "\n"
            "Delta PCR: \n"
            "#\t\tPackNumber\tPID\t\tDeltaPCR \n"
            "1 \t\t3 \t\t0x100 \t\t 0:  0:  1: 100 (99 000)\n"
            "\n");
  const auto rows = ReportRows(ReportCheck::kDeltaPcr, store, true, kPids);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].element, 3);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"1", "3", "0x100", " 0:  0:  1: 100 (99 000)"}));
  // The column titles are not those of the text: they use the numero sign for # and write Packet
  // Number in full.
  EXPECT_EQ(ReportColumns(ReportCheck::kCounters),
            (std::vector<std::string>{"\u2116", "Packet Number", "PID", "Waiting counter", "Real counter"}));
  EXPECT_EQ(ReportColumns(ReportCheck::kStartIndicators), (std::vector<std::string>{"\u2116", "Packet Number", "PID"}));
  EXPECT_EQ(ReportColumns(ReportCheck::kDeltaPcr),
            (std::vector<std::string>{"\u2116", "Packet Number", "PID", "Delta PCR"}));
}

}  // namespace
