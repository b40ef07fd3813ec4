// The view's SEI store: what a copy takes from the decoder's records, the
// counts it refuses, and a reset.

#include <gtest/gtest.h>

#include <memory>

#include "mainprog/views/avc/sei_store.h"

namespace {

using namespace avc_records;

// The trailing parentheses value-initialise the array, so each flag and byte starts at zero and a
// test sets just the fields it checks.
std::unique_ptr<AvcSeiRecord[]> Table() { return std::unique_ptr<AvcSeiRecord[]>(new AvcSeiRecord[kAvcSeiSlots]()); }

// `name` becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores; `taken` is the answer expected from Copy.
struct CountCase {
  const char* name;
  int32_t count;
  bool taken;
};

class AvcSeiStoreCount : public testing::TestWithParam<CountCase> {};

TEST_P(AvcSeiStoreCount, TakesCountsUpToTheSlotsAndKeepsTheStoreOtherwise) {
  auto first = Table();
  // The two tables set different flags, so the flags read back tell which table the store holds
  // after the second copy.
  first[0].recovery_point.present = 1;
  SeiStore store;
  ASSERT_TRUE(store.Copy(3, std::span<const AvcSeiRecord>(first.get(), kAvcSeiSlots)));
  auto next = Table();
  next[0].pic_timing.present = 1;
  EXPECT_EQ(store.Copy(GetParam().count, std::span<const AvcSeiRecord>(next.get(), kAvcSeiSlots)), GetParam().taken);
  EXPECT_EQ(store.Count(), GetParam().taken ? GetParam().count : 3);
  // Count 0 is taken too and still replaces record 0: Count() is 0 while the new pic_timing flag
  // shows and the old recovery_point flag is gone.
  EXPECT_EQ(store.Record(0).pic_timing.present, GetParam().taken ? 1 : 0);
  EXPECT_EQ(store.Record(0).recovery_point.present, GetParam().taken ? 0 : 1);
}

// 32 is the last count taken and 33 the first refused.
INSTANTIATE_TEST_SUITE_P(Counts, AvcSeiStoreCount,
                         testing::Values(CountCase{"None", 0, true}, CountCase{"One", 1, true},
                                         CountCase{"EverySlot", 32, true}, CountCase{"OneBeyond", 33, false},
                                         CountCase{"Negative", -1, false}, CountCase{"Huge", 1'000'000, false}),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(AvcSeiStore, RefusesATableOfAnotherSize) {
  auto table = Table();
  SeiStore store;
  // The count of 1 would be accepted by itself, so the refusal comes from the span being one
  // record short.
  EXPECT_FALSE(store.Copy(1, std::span<const AvcSeiRecord>(table.get(), 31)));
  EXPECT_EQ(store.Count(), 0);
}

TEST(AvcSeiStore, CopiesUserDataBytesUpToWhatTheRecordHolds) {
  auto table = Table();
  AvcSeiRecord& r = table[1];
  r.user_data_unregistered.present = 1;
  // The count is kept as read, beyond the bytes stored, so code that walks the bytes must bound it
  // by kAvcUserDataCapacity itself.
  r.user_data_unregistered.byte_count = 1'000'000;
  r.user_data_unregistered_bytes[kAvcUserDataCapacity - 1] = 0x5a;
  r.user_data_registered_itu_t_t35.present = 1;
  r.user_data_registered_itu_t_t35.byte_count = -5;
  r.user_data_registered_bytes[0] = 0x11;
  SeiStore store;
  ASSERT_TRUE(store.Copy(2, std::span<const AvcSeiRecord>(table.get(), kAvcSeiSlots)));
  EXPECT_EQ(store.Record(1).user_data_unregistered.byte_count, 1'000'000);
  EXPECT_EQ(store.Record(1).user_data_unregistered_bytes[kAvcUserDataCapacity - 1], 0x5a);
  // A negative count stores no byte.
  EXPECT_EQ(store.Record(1).user_data_registered_bytes[0], 0);
}

TEST(AvcSeiStore, KindsWithoutReadFieldsGiveTheirFlagOnly) {
  auto table = Table();
  table[0].spare_pic.present = 1;
  // The reserved bytes are filled so that copying the whole structure, not just its flag, would
  // fail the test.
  table[0].spare_pic.reserved[10] = 0xEE;
  table[0].film_grain_characteristics.present = 1;
  table[0].film_grain_characteristics.reserved[100] = 0xEE;
  SeiStore store;
  ASSERT_TRUE(store.Copy(1, std::span<const AvcSeiRecord>(table.get(), kAvcSeiSlots)));
  EXPECT_EQ(store.Record(0).spare_pic.present, 1);
  EXPECT_EQ(store.Record(0).spare_pic.reserved[10], 0);
  EXPECT_EQ(store.Record(0).film_grain_characteristics.present, 1);
  EXPECT_EQ(store.Record(0).film_grain_characteristics.reserved[100], 0);
}

TEST(AvcSeiStore, ResetClearsEveryFlagAndTheCount) {
  auto table = Table();
  // Marking each slot makes a reset that clears only the first few records show up.
  for (int i = 0; i < kAvcSeiSlots; ++i) table[static_cast<size_t>(i)].stereo_video_info.present = 1;
  SeiStore store;
  ASSERT_TRUE(store.Copy(kAvcSeiSlots, std::span<const AvcSeiRecord>(table.get(), kAvcSeiSlots)));
  store.Reset();
  EXPECT_EQ(store.Count(), 0);
  for (const AvcSeiRecord& r : store.Records()) EXPECT_EQ(r.stereo_video_info.present, 0);
}

}  // namespace
