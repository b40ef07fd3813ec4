// Video whose coding types the splitter cannot read (H.264, MS MPEG-4 v3)
// and MPEG-4 in a packed bitstream: their chunks keep the file's order and
// its times, a seek starts at the key picture before the target and
// leaves nothing out after it, and the H.264 decoder hands those times to
// its pictures in display order.

#include <gtest/gtest.h>

#include <cstring>

#include "outside/avifile/tests/avi_test_builder.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/avisplitter/tests/avi_oracle.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

constexpr REFERENCE_TIME kFrame = 400'000;

struct OrderCase {
  const char* fixture;
  Layout layout;
};

std::string NameOf(const OrderCase& c) { return test_support::FixtureTestName(c.fixture) + "_" + LayoutName(c.layout); }

class PictureOrder : public ::testing::TestWithParam<OrderCase> {
 protected:
  std::string Path() {
    const std::string path = dir_.File("file.avi");
    avifile_test::WriteFile(path, FixtureBytes(GetParam().fixture, GetParam().layout));
    return path;
  }
  static void SeekTo(IMediaSeeking* seeking, LONGLONG frame) {
    LONGLONG position = frame;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
  }
  test_support::TempDir dir_;
};

// At the splitter's video pin: after a seek to picture n the chunks come
// from the key chunk before n, every one of them, in file order, chunk i
// at (i - n) frames, nothing marked preroll: the decoder tells what to
// show by the times it gives its pictures.
using ChunksInFileOrder = PictureOrder;

TEST_P(ChunksInFileOrder, FromTheKeyChunkBeforeTheTargetWithNothingLeftOut) {
  const std::vector<OraclePacket> video = OraclePackets(GetParam().fixture)[0];
  const std::vector<uint8_t> original = test_support::ReadTestData(GetParam().fixture);
  AviGraph graph;
  ASSERT_EQ(graph.Open(Path()), S_OK);
  graph.AttachSinks();
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeekingAtSink();
  ASSERT_TRUE(seeking);
  const bool indexed = GetParam().layout != Layout::NoIndex;
  for (size_t n : {size_t(0), size_t(13), size_t(30), size_t(62), video.size() - 1}) {
    SCOPED_TRACE(n);
    graph.Stop();
    graph.Sink(0)->Clear();
    SeekTo(seeking.Get(), LONGLONG(n));
    ASSERT_TRUE(graph.Run());
    ASSERT_TRUE(graph.Sink(0)->WaitForEndOfStream(20000));
    // Without an index nothing says which chunks are key pictures but the
    // first one.
    size_t key = 0;
    for (size_t i = 0; indexed && i <= n; ++i)
      if (video[i].key) key = i;
    const auto got = graph.Sink(0)->Samples();
    ASSERT_EQ(got.size(), video.size() - key);
    for (size_t k = 0; k < got.size(); ++k) {
      const OraclePacket& want = video[key + k];
      ASSERT_EQ(size_t(got[k].actual), want.size) << "chunk " << key + k;
      EXPECT_EQ(std::memcmp(got[k].bytes.data(), original.data() + want.pos, want.size), 0);
      EXPECT_EQ(got[k].start, (int64_t(key + k) - int64_t(n)) * kFrame);
      EXPECT_FALSE(got[k].preroll);
      EXPECT_EQ(got[k].discontinuity, k == 0);
    }
    EXPECT_TRUE(got.front().sync);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ChunksInFileOrder,
                         ::testing::Values(OrderCase{"avi_h264_bf2.avi", Layout::AsMade},
                                           OrderCase{"avi_div3.avi", Layout::AsMade},
                                           OrderCase{"avi_div3.avi", Layout::NoIndex}),
                         [](const auto& info) { return NameOf(info.param); });

// H.264 through the splitter and the H.264 decoder: every picture is
// FFmpeg's, in display order, at its own time; after a seek to picture n
// it comes first, at time 0, and every picture after it follows.
using H264ThroughDecoder = PictureOrder;

TEST_P(H264ThroughDecoder, ShowsEachPictureAtItsDisplayTime) {
  AviGraph graph;
  const ComPtr<IMediaSeeking> seeking = graph.PlayThroughDecoder(Path(), AviGraph::Decoder::H264);
  ASSERT_TRUE(seeking);
  const std::vector<std::string> expected = outside_test::FrameMd5(std::string(GetParam().fixture) + ".framemd5");
  const auto md5 = [&](const dshow_test::CapturedSample& s) {
    return PictureMd5(s, graph.Sink(0)->Input()->CurrentMediaType());
  };
  const auto all = graph.Sink(0)->Samples();
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(md5(all[i]), expected[i]) << "picture " << i;
    EXPECT_EQ(all[i].start, int64_t(i) * kFrame) << "picture " << i;
  }
  for (size_t n : {size_t(13), size_t(30), size_t(62), expected.size() - 1}) {
    SCOPED_TRACE(n);
    graph.Sink(0)->Clear();
    SeekTo(seeking.Get(), LONGLONG(n));
    ASSERT_TRUE(graph.Sink(0)->WaitForEndOfStream(20000));
    const auto got = graph.Sink(0)->Samples();
    ASSERT_EQ(got.size(), expected.size() - n);
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(md5(got[k]), expected[n + k]) << "picture " << n + k;
      EXPECT_EQ(got[k].start, int64_t(k) * kFrame) << "picture " << n + k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264ThroughDecoder,
                         ::testing::Values(OrderCase{"avi_h264_bf2.avi", Layout::AsMade},
                                           OrderCase{"avi_h264_bf2.avi", Layout::OpenDmlParts}),
                         [](const auto& info) { return NameOf(info.param); });

// libxvid's packed bitstream: P and B in one chunk, a not-coded VOP in the
// next (which the index marks as a key picture when it stands for an I).
// Every chunk already stands for one picture in display order, but for the
// empty chunks of the encoder's delay after the first, which come with it.
TEST(PackedBitstream, KeepsTheChunksInFileOrderAndSeeksFromACodedIntraPicture) {
  const std::vector<OraclePacket> video = OraclePackets("avi_xvid_packed.avi")[0];
  test_support::TempDir dir;
  const std::string path = dir.File("file.avi");
  avifile_test::WriteFile(path, test_support::ReadTestData("avi_xvid_packed.avi"));
  AviGraph graph;
  ASSERT_EQ(graph.Open(path), S_OK);
  graph.AttachSinks();
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  const auto all = graph.Sink(0)->Samples();
  // The two empty chunks libxvid leaves after the first are delivered with
  // it and hold no place.
  ASSERT_EQ(all.size(), video.size() + 2);
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i].start, int64_t(i < 3 ? 0 : i - 2) * kFrame) << "chunk " << i;
  LONGLONG frames = 0;
  ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink(0);
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(seeking->GetDuration(&frames), S_OK);
  EXPECT_EQ(frames, LONGLONG(video.size()));

  // Chunk 14 (place 12) is a 6-byte placeholder for an I-VOP, marked as
  // key in the index; the coded I-VOP is in chunk 12.
  ASSERT_EQ(all[14].actual, 6);
  graph.Sink(0)->Clear();
  LONGLONG position = 12;
  ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  ASSERT_TRUE(graph.Sink(0)->WaitForEndOfStream(20000));
  const auto got = graph.Sink(0)->Samples();
  ASSERT_EQ(got.size(), all.size() - 12);
  EXPECT_EQ(got.front().actual, all[12].actual);
  EXPECT_EQ(got.front().start, -2 * kFrame);
  EXPECT_TRUE(got.front().preroll);
  EXPECT_EQ(got[2].start, 0);
  EXPECT_FALSE(got[2].preroll);
}

}  // namespace
}  // namespace avisplitter::testing
