/*
 * Checks the two byte buffers on their own, without a parser. The sequential buffer is tested for
 * its data size, free space and read position as bytes are committed, consumed and compacted. The
 * blocked buffer is also given a file offset with each piece, and its tests ask which offset a
 * position in the unread data maps to. Position 0 is the first unread byte, so consuming shifts
 * the positions, and a position past the data answers 0.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "spl/buffer_blocked.h"
#include "spl/buffer_sequential.h"

namespace {

using SPL::BufferBlocked;
using SPL::BufferSequential;

TEST(BufferSequential, CommitStopsAtCapacity) {
  BufferSequential buffer(1000);
  EXPECT_EQ(buffer.GetFreeSize(), 1000u);
  EXPECT_EQ(buffer.GetReadPtr(), buffer.GetWritePtr());
  // Ten more than fit. The count is cut to the capacity, so the free size ends at 0 instead of
  // wrapping round as an unsigned value.
  buffer.Commit(1010);
  EXPECT_EQ(buffer.GetDataSize(), 1000);
  EXPECT_EQ(buffer.GetFreeSize(), 0u);
}

struct ConsumeCase {
  const char* name;
  // Applied in order; a negative count moves the read position back.
  std::vector<int32_t> consumes;
  int32_t readPosition;  // from the block start, after the consumes
};

class BufferConsume : public testing::TestWithParam<ConsumeCase> {};

TEST_P(BufferConsume, MovesTheReadPositionWithinTheData) {
  BufferSequential buffer(1000);
  buffer.Commit(100);
  // Taken before the first consume, so it marks the block start that readPosition is measured
  // from.
  const uint8_t* block = buffer.GetReadPtr();
  for (int32_t n : GetParam().consumes) buffer.Consume(n);
  EXPECT_EQ(buffer.GetReadPtr() - block, GetParam().readPosition);
  // Read position and data size add up to the 100 committed bytes, so a rewind gives consumed
  // bytes back as data.
  EXPECT_EQ(buffer.GetDataSize(), 100 - GetParam().readPosition);
}

// Both ends are clamped: 101 of 100 bytes stops at 100, and 3 - 5 stops at 0 rather than -2.
// INT32_MIN has no positive counterpart in 32 bits, so code that simply negates the count would
// overflow on it.
INSTANTIATE_TEST_SUITE_P(Cases, BufferConsume,
                         testing::Values(ConsumeCase{"ZeroChangesNothing", {0}, 0},
                                         ConsumeCase{"PastTheDataEmptiesIt", {101}, 100},
                                         ConsumeCase{"RewindStopsAtTheBlockStart", {3, -5}, 0},
                                         ConsumeCase{"RewindWithinTheBlock", {50, -20}, 30},
                                         ConsumeCase{"MostNegativeRewind", {40, INT32_MIN}, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(BufferSequential, CompactMovesTheUnreadBytesToTheStart) {
  BufferSequential buffer(1000);
  // Each byte holds its own index, which shows later which bytes were moved. The bytes go to the
  // write pointer first, and Commit then turns them into data.
  std::iota(buffer.GetWritePtr(), buffer.GetWritePtr() + 200, uint8_t{0});
  buffer.Commit(200);
  buffer.Consume(150);
  // 800 here. The 150 consumed bytes count as free only after Compact, which makes it 950.
  const uint32_t freeBefore = buffer.GetFreeSize();
  buffer.Compact();
  EXPECT_EQ(buffer.GetDataSize(), 50);
  EXPECT_EQ(buffer.GetFreeSize(), freeBefore + 150);
  EXPECT_EQ(buffer.GetReadPtr()[0], 150);
  EXPECT_EQ(buffer.GetReadPtr()[49], 199);
}

TEST(BufferSequential, SetCapacityKeepsDataOnlyForTheSameCapacity) {
  BufferSequential buffer(1000);
  buffer.Commit(10);
  EXPECT_TRUE(buffer.SetCapacity(1000));
  EXPECT_EQ(buffer.GetDataSize(), 10);
  // A different capacity succeeds too but empties the buffer, so a caller must not expect its
  // unread bytes to survive it.
  EXPECT_TRUE(buffer.SetCapacity(500));
  EXPECT_EQ(buffer.GetDataSize(), 0);
  EXPECT_EQ(buffer.GetCapacity(), 500u);
  buffer.Free();
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  // With no capacity left, the same clamp as for a full buffer turns this commit into nothing.
  buffer.Commit(5);
  EXPECT_EQ(buffer.GetDataSize(), 0);
}

TEST(BufferBlocked, WriteCompactsWhenTheFreeSpaceIsShort) {
  BufferBlocked buffer(100);
  std::vector<uint8_t> piece(60, 7);
  buffer.Write(1000, piece.data(), 60);
  buffer.ConsumeBlocks(50);
  // The 10 unread bytes of the first piece move to the start and keep offsets 1050 to 1059, so the
  // new piece begins at position 10.
  buffer.Write(2000, piece.data(), 60);  // 40 free, 90 after compaction
  EXPECT_EQ(buffer.GetDataSize(), 70);
  EXPECT_EQ(buffer.FileOffsetAt(0), 1050);
  EXPECT_EQ(buffer.FileOffsetAt(10), 2000);
}

TEST(BufferBlocked, WriteLargerThanTheCapacityChangesNothing) {
  BufferBlocked buffer(100);
  std::vector<uint8_t> piece(101, 7);
  buffer.Write(1000, piece.data(), 30);
  // Refused as a whole: neither part of the piece nor a record for it is stored, so position 30 is
  // still past the data.
  buffer.Write(5000, piece.data(), 101);
  EXPECT_EQ(buffer.GetDataSize(), 30);
  EXPECT_EQ(buffer.FileOffsetAt(30), 0);
}

// Records {1000, 100} and {5000, 50}.
class TwoRecords {
 public:
  TwoRecords() {
    std::vector<uint8_t> piece(100);
    buffer.Write(1000, piece.data(), 100);
    buffer.Write(5000, piece.data(), 50);
  }
  // Declared below the constructor, but member initializers run before the constructor body, so
  // the writes find a buffer of 1000 bytes.
  BufferBlocked buffer{1000};
};

struct OffsetCase {
  int32_t position;
  int64_t fileOffset;
};

// GoogleTest builds a new fixture for each case, so each one starts from untouched records.
class BufferBlockedOffsets : public testing::TestWithParam<OffsetCase>, protected TwoRecords {};

TEST_P(BufferBlockedOffsets, MapPositionsThroughTheRecords) {
  EXPECT_EQ(buffer.FileOffsetAt(GetParam().position), GetParam().fileOffset);
}

// Both sides of each border: 99 is the last byte of the first record, 100 the first of the second,
// 149 gives 5000 + 49, and 150 is one past the data.
INSTANTIATE_TEST_SUITE_P(Cases, BufferBlockedOffsets,
                         testing::Values(OffsetCase{0, 1000}, OffsetCase{99, 1099}, OffsetCase{100, 5000},
                                         OffsetCase{149, 5049}, OffsetCase{150, 0}),
                         [](const auto& info) { return "Position" + std::to_string(info.param.position); });

struct ConsumeBlocksCase {
  uint32_t consumed;
  int64_t firstOffset;  // file offset of the first unread byte afterwards
  int32_t dataSize;
};

class BufferBlockedConsume : public testing::TestWithParam<ConsumeBlocksCase>, protected TwoRecords {};

TEST_P(BufferBlockedConsume, DropsTheRecordsOfTheConsumedBytes) {
  buffer.ConsumeBlocks(GetParam().consumed);
  EXPECT_EQ(buffer.GetDataSize(), GetParam().dataSize);
  EXPECT_EQ(buffer.FileOffsetAt(0), GetParam().firstOffset);
  // One past the unread data, where a record that was not shortened with it would still answer.
  EXPECT_EQ(buffer.FileOffsetAt(GetParam().dataSize), 0);
}

// Consuming 120 drops the first record and 20 bytes of the second, which leaves 30 bytes from
// 5020. Asking for 400 of the 150 bytes just empties the buffer.
INSTANTIATE_TEST_SUITE_P(Cases, BufferBlockedConsume,
                         testing::Values(ConsumeBlocksCase{100, 5000, 50}, ConsumeBlocksCase{120, 5020, 30},
                                         ConsumeBlocksCase{30, 1030, 120}, ConsumeBlocksCase{150, 0, 0},
                                         ConsumeBlocksCase{400, 0, 0}),
                         [](const auto& info) { return "Consume" + std::to_string(info.param.consumed); });

TEST(BufferBlocked, RecordsStayRightOverManySmallPieces) {
  BufferBlocked buffer(4096);
  std::vector<uint8_t> piece(7);
  int64_t next = 0;  // file offset of the next piece; pieces are 10 apart in the file
  int64_t firstUnread = 0;
  for (int i = 0; i < 5000; ++i) {
    // 35,000 bytes pass through 4096, so space has to be reclaimed many times while the records
    // stay in step.
    buffer.Write(next, piece.data(), 7);
    next += 10;
    if (i % 3 == 2) {
      // Leave 4 bytes of the last piece unread.
      const int32_t drop = buffer.GetDataSize() - 4;
      buffer.ConsumeBlocks(static_cast<uint32_t>(drop));
      // The last piece starts at next - 10 and has lost 3 of its 7 bytes. After the third piece
      // that is 30 - 10 + 3 = 23.
      firstUnread = next - 10 + 3;
      ASSERT_EQ(buffer.FileOffsetAt(0), firstUnread) << "after piece " << i;
    }
  }
  // The loop ends two pieces after the last consume, and appending must not have moved the first
  // unread byte.
  EXPECT_EQ(buffer.FileOffsetAt(0), firstUnread);
}

TEST(BufferBlocked, ClearAllKeepsTheMemory) {
  BufferBlocked buffer(100);
  std::vector<uint8_t> piece(10);
  buffer.Write(1, piece.data(), 10);
  buffer.ClearAll();
  EXPECT_EQ(buffer.GetDataSize(), 0);
  EXPECT_EQ(buffer.GetCapacity(), 100u);
  EXPECT_EQ(buffer.FileOffsetAt(0), 0);
}

TEST(BufferBlocked, EmptyingItAnyWayDropsTheRecords) {
  std::vector<uint8_t> piece(10);
  for (int way = 0; way < 3; ++way) {
    BufferBlocked buffer(100);
    buffer.Write(1000, piece.data(), 10);
    if (way == 0) buffer.Clear();
    if (way == 1) buffer.Free();
    if (way == 2) buffer.SetCapacity(200);
    // Gives the freed buffer memory again and brings the three ways to the same capacity before
    // the next write.
    buffer.SetCapacity(200);
    buffer.Write(5000, piece.data(), 10);
    // A record left behind would answer 1000 here.
    EXPECT_EQ(buffer.FileOffsetAt(0), 5000) << "way " << way;
  }
}

// Restart after the buffer's usual states: what is left is the new piece
// alone, mapped to its own offsets, and a piece written after it follows.
struct RestartCase {
  const char* name;
  std::vector<uint32_t> before;  // pieces written first
  uint32_t consumedBefore;        // then consumed
  uint32_t length;                // of the piece restarted with
};

class BufferBlockedRestart : public testing::TestWithParam<RestartCase> {};

TEST_P(BufferBlockedRestart, LeavesThePieceAloneWithItsOffsets) {
  const RestartCase& c = GetParam();
  BufferBlocked buffer(64);
  // A filler that differs from the new piece's values, 1 to 65, so leftover old bytes show up.
  std::vector<uint8_t> old(64, 0xEE);
  int64_t at = 100;
  for (uint32_t n : c.before) {
    buffer.Write(at, old.data(), n);
    at += 1000;
  }
  buffer.ConsumeBlocks(c.consumedBefore);
  std::vector<uint8_t> piece(c.length);
  std::iota(piece.begin(), piece.end(), uint8_t{1});
  buffer.Restart(7000, piece.data(), c.length);
  // A piece of 65 bytes does not fit into 64. The old data is gone then as well, so the expected
  // size is 0.
  const bool kept = c.length <= buffer.GetCapacity();
  const uint32_t size = kept ? c.length : 0;
  ASSERT_EQ(buffer.GetDataSize(), static_cast<int32_t>(size));
  EXPECT_EQ(std::vector<uint8_t>(buffer.GetReadPtr(), buffer.GetReadPtr() + size),
            std::vector<uint8_t>(piece.begin(), piece.begin() + size));
  for (uint32_t i = 0; i < size; ++i) EXPECT_EQ(buffer.FileOffsetAt(static_cast<int32_t>(i)), 7000 + i) << i;
  EXPECT_EQ(buffer.FileOffsetAt(static_cast<int32_t>(size)), 0);
  const uint8_t next[3] = {0xA0, 0xA1, 0xA2};
  // Appending shows that the record list ends where the data ends: the new bytes must map to 9000
  // right behind the restarted piece.
  buffer.Write(9000, next, 3);
  EXPECT_EQ(buffer.FileOffsetAt(static_cast<int32_t>(size)), 9000);
  EXPECT_EQ(buffer.FileOffsetAt(static_cast<int32_t>(size) + 2), 9002);
  EXPECT_EQ(buffer.FileOffsetAt(static_cast<int32_t>(size) + 3), 0);
  EXPECT_EQ(buffer.GetReadPtr()[size], 0xA0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferBlockedRestart,
    testing::Values(RestartCase{"EmptyTail", {}, 0, 8}, RestartCase{"OneRecordTail", {8}, 0, 8},
                    RestartCase{"OneRecordPartlyConsumed", {20}, 12, 8},
                    RestartCase{"TwoRecordsTail", {10, 20}, 0, 8},
                    RestartCase{"TwoRecordsOneConsumed", {10, 20}, 10, 8},
                    RestartCase{"OneRecordShortPiece", {8}, 0, 5}, RestartCase{"OneRecordLongPiece", {8}, 0, 40},
                    RestartCase{"OneRecordNothing", {8}, 0, 0}, RestartCase{"OneRecordTooLarge", {8}, 0, 65},
                    RestartCase{"TwoRecordsTooLarge", {10, 20}, 0, 65}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
