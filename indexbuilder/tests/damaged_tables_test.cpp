// A transport stream whose first tables are damaged or lost, and PMTs with
// spare bytes after their last entry, index to the same entries as the
// stream as it was. The fixture has one IDR picture: its only parameter sets
// come before the first tables that name its PID.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexbuilder/tests/damaged_tables.h"
#include "indexbuilder/tests/index_run.h"
#include "tests/support/test_data.h"

namespace {

struct TablesCase {
  const char* name;
  std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
};

class DamagedTables : public testing::TestWithParam<TablesCase> {};

TEST_P(DamagedTables, IndexAsTheStreamWas) {
  const std::vector<uint8_t> whole = test_support::ReadTestData("ts_h264_scenecut.ts");
  const std::vector<uint8_t> damaged = GetParam().damage(whole);
  ASSERT_NE(damaged, whole);
  const index_test::IndexedBytes full = index_test::IndexBytes(whole, ".ts");
  const index_test::IndexedBytes index = index_test::IndexBytes(damaged, ".ts");
  ASSERT_EQ(full.status, S_OK);
  ASSERT_EQ(index.status, S_OK);
  ASSERT_EQ(index.mix.entries.size(), full.mix.entries.size());
  for (size_t i = 0; i < full.mix.entries.size(); ++i) {
    const MpegMIX::MIX_INDEX_ENTRY& before = full.mix.entries[i];
    const MpegMIX::MIX_INDEX_ENTRY& after = index.mix.entries[i];
    EXPECT_EQ(after.offset, before.offset) << "entry " << i;
    EXPECT_EQ(after.number, before.number) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(after), index_test::TypeText(before)) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, DamagedTables,
    testing::Values(TablesCase{"FirstPatCrc", &index_test::WithFirstPatCrcDamaged},
                    TablesCase{"FirstPmtBit", &index_test::WithFirstPmtBitFlipped},
                    TablesCase{"FirstPatPacketLost", &index_test::WithFirstPatPacketLost},
                    TablesCase{"OneSparePmtByte", &index_test::WithSpareBytesInEveryPmt<1>},
                    TablesCase{"ThreeSparePmtBytes", &index_test::WithSpareBytesInEveryPmt<3>},
                    TablesCase{"FourSparePmtBytes", &index_test::WithSpareBytesInEveryPmt<4>}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
