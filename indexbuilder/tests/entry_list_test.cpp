// The packed entry list: every entry comes back as the record the file
// stores for it, whatever its values (jumps either way of every packed
// width, the extremes of each field, the missing time) and wherever the
// list's blocks end.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "indexbuilder/entry_list.h"

namespace {

std::vector<uint8_t> RecordsOf(const std::vector<UnitEntry>& entries) {
  std::vector<uint8_t> bytes(entries.size() * MpegMIX::MIX_INDEX_ENTRY::kSize);
  for (size_t i = 0; i < entries.size(); ++i) {
    MpegMIX::MIX_INDEX_ENTRY record;
    entries[i].ExportTo(record);
    MpegMIX::Store(record, bytes.data() + i * MpegMIX::MIX_INDEX_ENTRY::kSize);
  }
  return bytes;
}

std::vector<uint8_t> Written(const EntryList& list, size_t* writes) {
  std::vector<uint8_t> bytes;
  *writes = 0;
  EXPECT_EQ(list.WriteRecords([&](const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    ++*writes;
    return S_OK;
  }),
            S_OK);
  return bytes;
}

TEST(EntryList, GivesBackTheRecordOfEveryEntryAcrossManyBlocks) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int32_t kMaxNumber = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMinNumber = std::numeric_limits<int32_t>::min();
  std::vector<UnitEntry> entries = {
      {0, kMissingTime, 0, 0, Entry_IDR},        {kMissingTime, 0, 2, 1234, Entry_P},
      {kMin, 0, kMinNumber, kMax, Entry_B},      {kMax, 0, kMaxNumber, kMin, Entry_I},
      {-400'000, 0, -1, -188, 5},                {400'000, 0, 1, 188, Entry_Other},
      {400'000, 0, 1, 188, Entry_B},
  };
  // Enough entries, most with wide jumps, to fill many 64 KiB blocks.
  std::mt19937_64 random(7);
  for (int i = 0; i < 30'000; ++i) {
    const bool wide = random() % 4 != 0;
    entries.push_back(UnitEntry{wide ? static_cast<int64_t>(random()) : i * 400'000LL, 0,
                                wide ? static_cast<int32_t>(random()) : i, wide ? static_cast<int64_t>(random()) : i * 188LL,
                                static_cast<int32_t>(random() % 6)});
  }
  // Each field alone jumping either way around every width a difference
  // may be packed in.
  const uint64_t jumps[] = {0,       1,       127,         128,         255,         256,         32767,
                            32768,   65535,   65536,       (1ull << 31) - 1, 1ull << 31, (1ull << 32) - 1, 1ull << 32,
                            1ull << 40, uint64_t{kMax}, uint64_t{1} << 63};
  for (int field = 0; field < 3; ++field) {
    for (const uint64_t jump : jumps) {
      for (const uint64_t step : {jump, 0 - jump}) {
        UnitEntry next = entries.back();
        if (field == 0) next.displayTime = static_cast<int64_t>(static_cast<uint64_t>(next.displayTime) + step);
        if (field == 1) next.number = static_cast<int32_t>(static_cast<uint32_t>(next.number) + static_cast<uint32_t>(step));
        if (field == 2) next.offset = static_cast<int64_t>(static_cast<uint64_t>(next.offset) + step);
        entries.push_back(next);
      }
    }
  }
  EntryList list;
  list = entries;
  ASSERT_EQ(list.size(), entries.size());
  size_t writes = 0;
  EXPECT_EQ(Written(list, &writes), RecordsOf(entries));
  EXPECT_EQ(writes, (entries.size() + EntryList::kRecordsPerWrite - 1) / EntryList::kRecordsPerWrite);

  const std::vector<UnitEntry> back = list.ToUnitEntries();
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].displayTime, entries[i].displayTime) << i;
    EXPECT_EQ(back[i].number, entries[i].number) << i;
    EXPECT_EQ(back[i].offset, entries[i].offset) << i;
    // Types the file has no code for come back as other.
    EXPECT_EQ(back[i].type, entries[i].type == 5 ? Entry_Other : entries[i].type) << i;
  }
}

TEST(EntryList, StopsAtTheFirstFailedWriteAndStartsAfreshWhenCleared) {
  EntryList list;
  for (int i = 0; i < 10'000; ++i) list.push_back(UnitEntry{i * 400'000LL, 0, i, i * 188LL, Entry_P});
  int writes = 0;
  EXPECT_EQ(list.WriteRecords([&writes](const uint8_t*, size_t) { return ++writes == 2 ? E_FAIL : S_OK; }), E_FAIL);
  EXPECT_EQ(writes, 2);

  list.clear();
  EXPECT_TRUE(list.empty());
  // The first entry after a clear is not taken as a difference from the
  // last one before it.
  list.push_back(UnitEntry{5, 0, 6, 7, Entry_I});
  size_t count = 0;
  EXPECT_EQ(Written(list, &count), RecordsOf({UnitEntry{5, 0, 6, 7, Entry_I}}));
  EntryList empty;
  EXPECT_EQ(Written(empty, &count).size(), 0u);
  EXPECT_EQ(count, 0u);
}

}  // namespace
