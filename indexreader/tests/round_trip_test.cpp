// Index files written by the index builder read back through Morvale's COM
// objects: every entry as FFmpeg sees the stream, and the worked example of
// the format byte for byte.

#include <gtest/gtest.h>

#include <map>

#include "indexreader/tests/mix_test_writer.h"
#include "indexreader/tests/morvale.h"
#include "indexreader/tests/tarsenel_run.h"
#include "tests/support/test_data.h"

namespace mix_test {
namespace {

// The parameter is the file name of one test stream; the names of its two FFmpeg tables are
// derived from it.
class RoundTrip : public MorvaleTest, public testing::WithParamInterface<std::string> {};

// The expected values come from two tables that describe the same stream: packets in coding order,
// matching the order of the index entries, and frames in display order. A picture's byte position
// occurs in both and links an entry to its display row.
TEST_P(RoundTrip, EveryEntryReadsAsTheStreamHasIt) {
  const std::string name = GetParam();
  const std::string media = test_support::TestDataPath(name);
  // The run is waited for inside the call, so the index file is finished before the reader opens
  // it.
  ASSERT_EQ(IndexWithTarsenel(media, dir_.File("f.vlmix")), S_OK);
  ASSERT_EQ(Open(dir_.File("f.vlmix")), S_OK);

  BSTR text = nullptr;
  int32_t value = 0;
  ASSERT_EQ(reader_->get_Version(&value), S_OK);
  EXPECT_EQ(value, 257);
  ASSERT_EQ(reader_->get_MediaFileName(&text), S_OK);
  EXPECT_EQ(Take(text), media);
  ASSERT_EQ(reader_->get_MediaFileTypeCode(&text), S_OK);
  EXPECT_EQ(Take(text), "MVOS");
  ASSERT_EQ(reader_->get_IndexesCount(&value), S_OK);
  ASSERT_EQ(value, 1);
  const ComPtr<IMediaIndex> index = Index(0);
  ASSERT_EQ(index->get_EntryStructGuid(&text), S_OK);
  EXPECT_EQ(Take(text), "{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}");
  ASSERT_EQ(index->get_IndexTypeCode(&text), S_OK);
  EXPECT_EQ(Take(text), "IPB");
  // The eight getters share one signature, so a list of member pointers can drive them through the
  // same check.
  for (auto get : {&IMediaIndex::get_IsProgramNumValid, &IMediaIndex::get_ProgramNum, &IMediaIndex::get_IsPIDValid,
                   &IMediaIndex::get_PID, &IMediaIndex::get_IsStreamIdValid, &IMediaIndex::get_Streamid,
                   &IMediaIndex::get_IsSubStreamIdVlaid, &IMediaIndex::get_SubStreamId}) {
    // Preset to -1 so that a getter which reports S_OK without writing its result fails the
    // comparison with 0.
    value = -1;
    ASSERT_EQ(((*index).*get)(&value), S_OK);
    EXPECT_EQ(value, 0);
  }

  // FFmpeg's packets in coding order, and its frames in display order.
  const auto frames = test_support::ReadCsv(name + ".frames.csv");
  const std::vector<std::string> types = test_support::CsvColumn(frames, "pict_type");
  const std::vector<std::string> framePositions = test_support::CsvColumn(frames, "pkt_pos");
  const std::vector<std::string> packetPositions =
      test_support::CsvColumn(test_support::ReadCsv(name + ".packets.csv"), "pos");
  // Byte position to display number. If the frames table lists positions 0, 2345, 1234, the map
  // holds 0 to 0, 2345 to 1 and 1234 to 2, so the entry at offset 1234 must carry number 2.
  std::map<int64_t, int32_t> displayRow;
  for (size_t row = 0; row < framePositions.size(); ++row)
    displayRow[std::stoll(framePositions[row])] = static_cast<int32_t>(row);

  ASSERT_EQ(index->get_EntriesCount(&value), S_OK);
  // Must hold before the loop, because the entry number also subscripts packetPositions.
  ASSERT_EQ(value, static_cast<int32_t>(packetPositions.size()));
  for (int32_t i = 0; i < value; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const ComPtr<IIndexEntry> entry = EntryOf(index.Get(), i);
    int32_t high = 0, low = 0, number = 0;
    ASSERT_EQ(entry->GetOffset(&high, &low), S_OK);
    const int64_t offset = Join(high, low);
    // An ASSERT, not an EXPECT: the offset is the key of the next lookup, and at() throws for a
    // position the frames table lacks.
    ASSERT_EQ(offset, std::stoll(packetPositions[static_cast<size_t>(i)]));
    const int32_t row = displayRow.at(offset);
    ASSERT_EQ(entry->get_Number(&number), S_OK);
    EXPECT_EQ(number, row);
    ASSERT_EQ(entry->GetTime(&high, &low), S_OK);
    // Times are in 100 ns units, so one picture lasts 40 ms or 400,000 units; display row 3 must
    // read 1,200,000.
    EXPECT_EQ(Join(high, low), int64_t{row} * 400'000);  // 25 pictures a second
    ASSERT_EQ(entry->get_TypeCode(&text), S_OK);
    EXPECT_EQ(Take(text), types[static_cast<size_t>(row)]);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, testing::ValuesIn(kIndexedFixtures),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

// Reads a fixed file whose content is known in full, so the expected values stand here as literals
// instead of coming from FFmpeg's tables.
TEST_F(MorvaleTest, WorkedExampleReadsAsItsTableSays) {
  ASSERT_EQ(Open(Write("a.vlmix", WorkedExample())), S_OK);
  BSTR text = nullptr;
  int32_t value = 0;
  ASSERT_EQ(reader_->get_MediaFileName(&text), S_OK);
  EXPECT_EQ(Take(text), "/data/a.264");
  ASSERT_EQ(reader_->get_MediaFileTypeCode(&text), S_OK);
  EXPECT_EQ(Take(text), "MVOS");
  ASSERT_EQ(reader_->get_IndexesCount(&value), S_OK);
  ASSERT_EQ(value, 1);
  const ComPtr<IMediaIndex> index = Index(0);
  ASSERT_EQ(index->get_IndexTypeCode(&text), S_OK);
  EXPECT_EQ(Take(text), "");
  ASSERT_EQ(index->get_IsPIDValid(&value), S_OK);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(index->get_EntriesCount(&value), S_OK);
  ASSERT_EQ(value, 3);
  struct Row {
    int64_t time;
    int32_t number;
    const char* type;
    int64_t offset;
  };
  // In stored order, which is not display order: the P picture comes second but has number 2 and
  // time 2 * 400,000 = 800,000, while the B picture after it has number 1 and time 400,000.
  const Row rows[] = {{0, 0, "IDR", 0}, {800'000, 2, "P", 1234}, {400'000, 1, "B", 2345}};
  for (int32_t i = 0; i < 3; ++i) {
    const ComPtr<IIndexEntry> entry = EntryOf(index.Get(), i);
    int32_t high = 0, low = 0, number = 0;
    ASSERT_EQ(entry->GetTime(&high, &low), S_OK);
    EXPECT_EQ(Join(high, low), rows[i].time);
    ASSERT_EQ(entry->GetOffset(&high, &low), S_OK);
    EXPECT_EQ(Join(high, low), rows[i].offset);
    ASSERT_EQ(entry->get_Number(&number), S_OK);
    EXPECT_EQ(number, rows[i].number);
    ASSERT_EQ(entry->get_TypeCode(&text), S_OK);
    EXPECT_EQ(Take(text), rows[i].type);
  }
}

}  // namespace
}  // namespace mix_test
