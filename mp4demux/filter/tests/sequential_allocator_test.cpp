// The ring allocator: buffers handed out in address order, the pending run
// of bytes, and the move of the run's tail to the block's start.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>

#include "mp4demux/filter/sequential_allocator.h"
#include "platform/dshow/errors.h"
#include "tests/dshow/bounded_wait.h"

namespace mp4demux {
namespace {

using dshow_test::BoundedWait;

// A committed ring of `count` buffers of `size` bytes.
class Ring {
 public:
  Ring(LONG count, LONG size) : ring_(CSequentialAllocator::Create()) {
    ALLOCATOR_PROPERTIES want{count, size, 1, 0}, actual{};
    EXPECT_EQ(ring_->SetProperties(&want, &actual), S_OK);
    EXPECT_EQ(ring_->Commit(), S_OK);
  }
  // Pending bytes keep their buffers in use, so the run is consumed before the decommit; the
  // reference from Create() goes last.
  ~Ring() {
    ring_->ConsumeAll();
    ring_->Decommit();
    ring_->NonDelegatingRelease();
  }
  CSequentialAllocator* operator->() { return ring_; }
  CSequentialAllocator* get() { return ring_; }

  // Takes the next buffer, fills it with `n` bytes of `value` and adds it
  // to the run, as the pull reader does.
  BYTE* Read(LONG n, BYTE value) {
    // This waits when the next buffer in order is still in use, so a test must consume enough
    // before it reads on. `n` may not exceed the buffer size, as memset does not check it.
    IMediaSample* s = nullptr;
    EXPECT_EQ(ring_->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    if (!s) return nullptr;
    BYTE* p = nullptr;
    s->GetPointer(&p);
    std::memset(p, value, size_t(n));
    s->SetActualDataLength(n);
    ring_->AddBytes(s);
    // Drops only the reader's reference; the bytes stay pending in the run until they are
    // consumed.
    s->Release();
    return p;
  }
  BYTE* Base() {
    uint32_t n = 0;
    return ring_->GetPending(&n);
  }

 private:
  CSequentialAllocator* ring_;
};

// Four buffers of 16 bytes lie back to back, so the pending run can be read as one block of 64
// bytes.
TEST(SequentialAllocator, HandsOutBuffersInAddressOrderAndWraps) {
  Ring ring(4, 16);
  BYTE* first = ring.Read(16, 0);
  BYTE* previous = first;
  for (int i = 1; i < 4; ++i) {
    BYTE* p = ring.Read(16, BYTE(i));
    EXPECT_EQ(p, previous + 16);
    previous = p;
  }
  uint32_t pending = 0;
  EXPECT_EQ(ring->GetPending(&pending), first);
  EXPECT_EQ(pending, 64u);
  // All four buffers belong to the run; without this the fifth read would wait for the first one
  // for good.
  ring->ConsumeAll();
  EXPECT_EQ(ring.Read(16, 9), first) << "after the last buffer comes the first";
}

TEST(SequentialAllocator, RunTailMovesToTheBlockStartBehindWhichReadingGoesOn) {
  Ring ring(4, 16);
  BYTE* base = ring.Read(16, 1);
  ring.Read(16, 2);
  ring.Read(16, 3);
  ring->ConsumeBytes(48);
  ring.Read(16, 4);
  // 10 bytes stay pending at the block's end.
  ring->ConsumeBytes(6);
  uint32_t pending = 0;
  BYTE* run = ring->GetPending(&pending);
  EXPECT_EQ(pending, 10u);
  // The last buffer covers offsets 48 to 63, and consuming 6 leaves 54 to 63. Moved to 6 to 15,
  // these 10 bytes end exactly where the second buffer begins, so the next read at 16 continues
  // the run: 10 + 16 = 26 bytes.
  EXPECT_EQ(run, base + 6);
  for (uint32_t i = 0; i < pending; ++i) EXPECT_EQ(run[i], 4);
  EXPECT_EQ(ring.Read(16, 5), base + 16);
  ring->GetPending(&pending);
  EXPECT_EQ(pending, 26u);
}

TEST(SequentialAllocator, OverlappingMoveOfALongRunKeepsItsBytes) {
  Ring ring(4, 16);
  BYTE* base = ring.Read(16, 0);
  // Frees the first buffer, so that the run built next starts at offset 16 and the tail has
  // somewhere to move to.
  ring->ConsumeAll();
  // A run of 40 bytes (more than half the ring) ends at the block's end.
  IMediaSample* s = nullptr;
  std::vector<BYTE> expected;
  for (int i = 1; i < 4; ++i) {
    ASSERT_EQ(ring->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    BYTE* p = nullptr;
    s->GetPointer(&p);
    // Each byte holds its own offset in the block, so a byte copied from the wrong place shows up
    // in the comparison.
    for (int j = 0; j < 16; ++j) p[j] = BYTE(i * 16 + j);
    s->SetActualDataLength(16);
    ring->AddBytes(s);
    s->Release();
  }
  ring->ConsumeBytes(8);
  for (int j = 24; j < 64; ++j) expected.push_back(BYTE(j));
  uint32_t pending = 0;
  BYTE* run = ring->GetPending(&pending);
  ASSERT_EQ(pending, 40u);
  // The run at 24 to 63 moves down by 16 to 8 to 47. Source and target share 24 to 47, so the copy
  // must cope with overlap. The run now ends at 48, where the next read has to land.
  EXPECT_EQ(run, base + 8);
  EXPECT_EQ(std::vector<BYTE>(run, run + pending), expected);
  EXPECT_EQ(ring.Read(16, 7), base + 48);
}

TEST(SequentialAllocator, ConsumingEverythingMidBufferStartsTheNextBuffer) {
  Ring ring(4, 16);
  BYTE* base = ring.Read(16, 1);
  ring->ConsumeBytes(5);
  // 5 + 11 = 16 uses up the buffer exactly. The empty run then stands at the second buffer and
  // does not go back to the first.
  ring->ConsumeBytes(11);
  // Starts at 1 so that the 0 expected below must come from the call.
  uint32_t pending = 1;
  EXPECT_EQ(ring->GetPending(&pending), base + 16);
  EXPECT_EQ(pending, 0u);
  LONG free = 0;
  ring->GetFreeCount(&free);
  EXPECT_EQ(free, 4) << "the used-up buffer went back";
}

TEST(SequentialAllocator, GetBufferAfterDecommitIsRefused) {
  Ring ring(2, 16);
  ring->Decommit();
  IMediaSample* s = nullptr;
  EXPECT_EQ(ring->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  EXPECT_EQ(s, nullptr);
}

TEST(SequentialAllocator, WaitsForTheNextBufferAndDecommitEndsTheWait) {
  Ring ring(2, 16);
  // Holding the first of two buffers while the second is read and consumed leaves the second free,
  // yet the ring keeps its order and waits for the first.
  IMediaSample* held = nullptr;
  ASSERT_EQ(ring->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
  ring.Read(16, 1);
  ring->ConsumeAll();
  // The next buffer is the one still held: the reader waits for it.
  std::atomic<HRESULT> result{S_OK};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    IMediaSample* s = nullptr;
    result = ring->GetBuffer(&s, nullptr, nullptr, 0);
    if (s) s->Release();
    done = true;
  });
  // Still not done after the bounded wait, which shows that GetBuffer is blocking and has not
  // failed at once.
  EXPECT_FALSE(BoundedWait([&] { return done.load(); }, 50));
  ring->Decommit();
  EXPECT_TRUE(BoundedWait([&] { return done.load(); }, 5000));
  reader.join();
  EXPECT_EQ(result.load(), VFW_E_NOT_COMMITTED);
  // The held sample outlives the decommit and is given back before the ring is destroyed.
  held->Release();
}

// Same setup as the decommit test, but here the wait ends because the held buffer comes back, and
// GetBuffer succeeds.
TEST(SequentialAllocator, ReleasedBufferWakesTheReaderWaitingForIt) {
  Ring ring(2, 16);
  IMediaSample* held = nullptr;
  ASSERT_EQ(ring->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
  ring.Read(16, 1);
  ring->ConsumeAll();
  std::atomic<bool> done{false};
  std::thread reader([&] {
    IMediaSample* s = nullptr;
    EXPECT_EQ(ring->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    if (s) s->Release();
    done = true;
  });
  EXPECT_FALSE(BoundedWait([&] { return done.load(); }, 50));
  held->Release();
  EXPECT_TRUE(BoundedWait([&] { return done.load(); }, 5000));
  reader.join();
}

TEST(SequentialAllocator, BufferHeldDownstreamStaysUntilReleasedAfterConsume) {
  Ring ring(4, 16);
  BYTE* p = ring.Read(16, 3);
  // An address inside the buffer is enough to find it, and the returned sample holds a reference
  // of its own.
  IMediaSample* wrapper = ring->SampleAt(p + 4);
  ASSERT_NE(wrapper, nullptr);
  ring->ConsumeAll();
  LONG free = 0;
  ring->GetFreeCount(&free);
  // Consuming gave up the run's hold, but the wrapper still keeps one of the four buffers out.
  EXPECT_EQ(free, 3);
  wrapper->Release();
  ring->GetFreeCount(&free);
  EXPECT_EQ(free, 4);
}

struct AlignmentCase {
  const char* name;
  LONG align;
  HRESULT expected;
};

class SequentialAllocatorAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(SequentialAllocatorAlignment, SetPropertiesChecksTheAlignment) {
  // Ring cannot be used here, since its constructor expects SetProperties to succeed.
  CSequentialAllocator* ring = CSequentialAllocator::Create();
  ALLOCATOR_PROPERTIES want{4, 16, GetParam().align, 0}, actual{};
  EXPECT_EQ(ring->SetProperties(&want, &actual), GetParam().expected);
  ring->NonDelegatingRelease();
}

// The limits are tested from both sides: 0 is refused and 1 taken, 65536 is taken and twice that
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, SequentialAllocatorAlignment,
                         ::testing::Values(AlignmentCase{"Zero", 0, VFW_E_BADALIGN},
                                           AlignmentCase{"One", 1, S_OK},
                                           AlignmentCase{"Granularity", 65536, S_OK},
                                           AlignmentCase{"BeyondGranularity", 131072, VFW_E_BADALIGN}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp4demux
