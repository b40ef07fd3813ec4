/*
 * Runs fixture files through a DemuxSession and compares the first output's pictures with
 * reference data, an MD5 of the video and the packet sizes from CSV files. Demux is the shared
 * path: probe, pre-scan, start, feed in file order, finish. The parameterised tests check content
 * and independence from the feeding step for each fixture. The other two take video that turns up
 * late in the file, which the pre-scan must already list as an output with its headers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/tests/memory_reader.h"
#include "outside/quellmar/tests/video_md5.h"
#include "spl/tests/ts_builder.h"
#include "tests/support/test_data.h"

namespace quellmar {
namespace {

using namespace test_support;
using testing::Md5Hex;
using testing::OracleVideoMd5;

// `pictures` and `sync` grow together, so one index means the same picture in both;
// `audioPayloads` counts over all audio outputs.
struct Delivered {
  std::vector<std::vector<uint8_t>> pictures;  // of the first output
  std::vector<bool> sync;
  size_t audioPayloads = 0;
};

// Runs the whole file through a session in pieces of `step` bytes.
Delivered Demux(const std::vector<uint8_t>& file, size_t step, std::vector<OutputStream>* outputs = nullptr) {
  Delivered d;
  const ProbeResult probe = ProbeStream(file.data(), file.size());
  // A refused probe or a failed pre-scan is recorded as a failure, but the run goes on.
  EXPECT_EQ(probe.hr, S_OK);
  DemuxSession session(probe);
  const DemuxSession::Reader reader = testing::MemoryReader(file);
  EXPECT_TRUE(session.Prescan(reader, 10'000'000));
  // Read between Prescan and Start, so the list shows what was found before a byte was fed.
  if (outputs) *outputs = session.Outputs();
  session.Start({[&](size_t index, PictureUnit&& unit) {
                   if (index != 0) return;
                   d.sync.push_back(unit.sync);
                   d.pictures.push_back(std::move(unit.bytes));
                 },
                 [&](size_t, AudioUnit&&) { ++d.audioPayloads; }});
  // `at` is both the loop position and the file offset given to Feed. The last piece is cut to
  // what is left: 10 bytes in steps of 4 go as 4, 4 and 2. On a file with content a step of 0
  // would never end.
  for (size_t at = 0; at < file.size(); at += step)
    session.Feed(static_cast<int64_t>(at), file.data() + at, std::min(step, file.size() - at));
  session.Finish();
  return d;
}

// The sizes of the first video stream's packets, in file order.
std::vector<size_t> OracleVideoSizes(const std::string& fixture) {
  const auto rows = ReadCsv(fixture + ".packets.csv");
  const auto types = CsvColumn(rows, "codec_type");
  const auto streams = CsvColumn(rows, "stream_index");
  const auto sizes = CsvColumn(rows, "size");
  // The first video stream by index, which need not be the first in the file.
  const auto streamRows = ReadCsv(fixture + ".streams.csv");
  const auto streamTypes = CsvColumn(streamRows, "codec_type");
  const auto indexes = CsvColumn(streamRows, "index");
  // The stream index is kept and compared as text. Without a video stream it stays empty, no row
  // matches and the result is an empty list.
  std::string first;
  for (size_t i = 0; i < streamTypes.size() && first.empty(); ++i)
    if (streamTypes[i] == "video") first = indexes[i];
  std::vector<size_t> out;
  for (size_t i = 0; i < types.size(); ++i) {
    // The stream test keeps a second video stream, as in a file with two, out of the list, since
    // Demux records only output 0.
    if (types[i] == "video" && streams[i] == first) out.push_back(std::stoul(sizes[i]));
  }
  return out;
}

class DeliveryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DeliveryTest, FirstVideoStreamMatchesTheCopiedStreamPictureByPicture) {
  const std::string fixture = GetParam();
  const std::vector<uint8_t> file = ReadTestData(fixture);
  const Delivered d = Demux(file, 65536);
  EXPECT_EQ(Md5Hex(d.pictures, [](const auto& p) -> const auto& { return p; }), OracleVideoMd5(fixture));
  // The sizes hold the cuts between pictures: 100 and 200 bytes delivered as 150 and 150 would
  // join to the same stream but fail here.
  std::vector<size_t> sizes;
  for (const auto& p : d.pictures) sizes.push_back(p.size());
  EXPECT_EQ(sizes, OracleVideoSizes(fixture));
  // Checked first because front() on an empty vector is undefined.
  ASSERT_FALSE(d.sync.empty());
  EXPECT_TRUE(d.sync.front());
}

TEST_P(DeliveryTest, PiecesOfAnySizeGiveTheSamePictures) {
  const std::string fixture = GetParam();
  const std::vector<uint8_t> file = ReadTestData(fixture);
  const Delivered whole = Demux(file, file.size());
  // Steps of 1 split each start code and header between calls, 7 drifts against the 188-byte
  // packets so that the cuts fall at changing places, and 4096 gives larger blocks. The reference
  // run gets the file in a single Feed.
  for (size_t step : {size_t{1}, size_t{7}, size_t{4096}}) {
    const Delivered cut = Demux(file, step);
    EXPECT_EQ(cut.pictures, whole.pictures) << "pieces of " << step;
  }
}

// The first PMTs leave the video out and a later version adds it: its
// first packets, with the only parameter sets, are read again from the
// file's start.
TEST(DeliveryTest, VideoThatALaterPmtVersionAddsComesWhole) {
  const std::string fixture = "ts_h264_late_pmt_video.ts";
  std::vector<OutputStream> outputs;
  const Delivered d = Demux(ReadTestData(fixture), 65536, &outputs);
  // The pre-scan has to reach the later PMT: the video must already be output 0, with its
  // parameter sets collected, before feeding begins.
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs[0].stream.cls, StreamClass::Video);
  EXPECT_FALSE(outputs[0].headers.empty());
  std::vector<size_t> sizes;
  for (const auto& p : d.pictures) sizes.push_back(p.size());
  EXPECT_EQ(sizes, OracleVideoSizes(fixture));
  ASSERT_FALSE(d.sync.empty());
  EXPECT_TRUE(d.sync.front());
}

// The tables name the video from the start, but its first packet comes
// only after more than the pre-scan's bound of other packets: it is looked
// for until it comes, and delivered whole.
TEST(DeliveryTest, VideoPastThePrescanBoundComesWhole) {
  for (const char* fixture : {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts"}) {
    SCOPED_TRACE(fixture);
    // 10'300'000 lies just past the 10'000'000 that Demux gives Prescan as its bound. It must stay
    // the larger of the two, or the video would be found within the bound and this case would go
    // untested.
    const std::vector<uint8_t> file = spl_test::WithNullPacketsBefore(ReadTestData(fixture), 0x100, 10'300'000);
    std::vector<OutputStream> outputs;
    const Delivered d = Demux(file, 65536, &outputs);
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs[0].stream.cls, StreamClass::Video);
    EXPECT_FALSE(outputs[0].headers.empty());
    // The reference belongs to the fixture without the added packets, so these must leave no trace
    // in the video.
    EXPECT_EQ(Md5Hex(d.pictures, [](const auto& p) -> const auto& { return p; }), OracleVideoMd5(fixture));
  }
}

// Each name runs both parameterised tests, so a new fixture needs its .packets.csv and
// .streams.csv and a reference for OracleVideoMd5. FixtureTestName is applied because gtest does
// not allow the dots of a file name in a test name.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DeliveryTest,
    ::testing::Values("ts_h264_aac.ts", "ts_h264_slices_hrd.ts", "ts_mpeg2_ac3.ts", "ts_mpeg2_ac3_system_b.ts",
                      "ts_mpeg2_mp2.ts", "ts_mpeg2_mp2_late_audio.ts", "ts_mpeg2_mp2_spliced.ts", "ts_mpeg4_aac.ts", "ts_pcrgap.ts",
                      "ts_two_programs.ts", "m2ts_h264_ac3.m2ts", "ps_ac3.vob", "ps_ac3_lpcm.vob", "ps_h264.vob",
                      "ps_mp2.vob", "ps_mp2_late_audio.vob", "ps_two_video.mpg", "sys_mpeg1.mpg", "ves_mpeg1.m1v",
                      "ves_mpeg2.m2v", "ves_mpeg2_422.m2v", "ves_mpeg2_closed_gop.m2v", "ves_mpeg2_interlaced.m2v",
                      "ves_mpeg2_matrices.m2v", "es_h264.264", "es_h264_interlaced.264", "es_h264_open_gop.264",
                      "es_h264_pyramid.264", "es_mpeg4.m4v", "ps_mp2_broken_markers.vob", "vcd_broken_pack_markers.mpg",
                      "vcd_broken_pes_markers.mpg", "ps_scr_reads_E0.vob", "ps_scr_reads_C0.vob",
                      "sys_header_length_bit12.mpg", "ps_header_length_bit15.vob"),
    [](const auto& info) { return FixtureTestName(info.param); });

}  // namespace
}  // namespace quellmar
