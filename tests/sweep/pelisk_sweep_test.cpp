// Every sweep file opened in Pelisk's navigator as the program opens it:
// record N of the frame list is FFmpeg's picture of its number, of
// ffprobe's type, going to it shows that picture, every number is there
// once, and a record past the end is not reached.

#include <gtest/gtest.h>

#include <set>

#include "mainprog/backend/frame_records.h"
#include "mainprog/backend/tests/opened_stream.h"
#include "tests/sweep/sweep_rows.h"

namespace {

const char* TypeText(int32_t type) { return type == kFrameI ? "I" : type == kFrameP ? "P" : type == kFrameB ? "B" : "?"; }

class PeliskSweep : public testing::TestWithParam<sweep::Row> {};

TEST_P(PeliskSweep, EachRecordIsFfmpegsPictureOfItsNumberAndType) {
  const sweep::Row& row = GetParam();
  SWEEP_SKIP_UNLESS_CHECKED(row.pelisk);
  if (row.pelisk.kind == sweep::Expectation::Kind::Differs) GTEST_SKIP() << "deliberate difference: " << row.pelisk.text;
  pelisk_test::OpenedStream stream("sweep/" + row.file);
  if (row.pelisk.kind == sweep::Expectation::Kind::Refused) {
    ASSERT_EQ(pelisk_test::RegisterAviSplitter(), S_OK);
    stream.navigator.SetEngine(&stream.indexing, stream.graphParts);
    int32_t kind = 0;
    EXPECT_NE(stream.navigator.Open(stream.dir.File("stream.vlmix"), stream.path, &kind), S_OK)
        << "expected a refusal: " << row.pelisk.text;
    return;
  }
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  const std::vector<sweep::FfmpegPicture> ffmpeg = sweep::FfmpegPictures(row);
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), ffmpeg.size()) << "records";
  std::set<int32_t> numbers;
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const FrameRecord record = *stream.navigator.GetFrame(i);
    ASSERT_GE(record.number, 0);
    ASSERT_LT(record.number, count);
    EXPECT_TRUE(numbers.insert(record.number).second) << "number " << record.number << " twice";
    EXPECT_EQ(TypeText(record.type), ffmpeg[size_t(record.number)].type) << "number " << record.number;
    ASSERT_EQ(stream.navigator.GoToFrame(i, true), S_OK);
    EXPECT_EQ(stream.ShownHash(), ffmpeg[size_t(record.number)].md5) << "number " << record.number;
  }
  EXPECT_EQ(stream.navigator.GoToFrame(count, true), S_FALSE) << "a record past the end";
}

INSTANTIATE_TEST_SUITE_P(Rows, PeliskSweep, testing::ValuesIn(sweep::Rows()),
                         [](const testing::TestParamInfo<sweep::Row>& info) { return sweep::RowName(info.param); });

}  // namespace
