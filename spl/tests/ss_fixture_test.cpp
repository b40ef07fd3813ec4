// The MPEG-1 system stream fixture against FFmpeg's view of it: every
// packet FFmpeg dated is announced at its offset with its PTS and DTS, and
// the video stream is parsed to the last picture whatever the read sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ss/ss_parser_consumer.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/ss/ss_system_stream_descriptor.h"
#include "spl/tests/ps_run.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;

using SSProcessor =
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;

// The oracle files are found by appending ".packets.csv" and ".frames.csv" to this name, so the
// three files have to be replaced together.
constexpr const char* kFile = "sys_mpeg1.mpg";

// stream_id, offset, PTS, DTS of every oracle packet with a position.
using Dated = std::tuple<int, int64_t, int64_t, int64_t>;

// Skips rows without a position or a PTS, since such a packet can't be matched to an announced
// one. An empty DTS takes the value of the PTS, the same rule Announced() applies, so the two
// lists can be compared as they are.
std::vector<Dated> OracleDated() {
  const auto rows = test_support::ReadCsv(std::string(kFile) + ".packets.csv");
  std::vector<Dated> dated;
  // Row 0 holds the column names.
  for (size_t r = 1; r < rows.size(); ++r) {
    // stream_index,codec_type,pts,dts,duration,size,pos,flags
    const auto& row = rows[r];
    if (row[6].empty() || row[2].empty()) continue;
    // Every row that is not video counts as stream 0xC0, which holds for a fixture with one video
    // and one audio stream.
    const int streamId = row[1] == "video" ? 0xE0 : 0xC0;
    dated.emplace_back(streamId, std::stoll(row[6]), std::stoll(row[2]), row[3].empty() ? std::stoll(row[2]) : std::stoll(row[3]));
  }
  // Tuples sort by stream_id first and offset second, so the order in which the streams interleave
  // does not affect the comparison.
  std::sort(dated.begin(), dated.end());
  return dated;
}

std::vector<Dated> Announced(const MuxRecorder& recorder) {
  std::vector<Dated> dated;
  for (const PacketRecord& p : recorder.packets)
    if (p.hasPTS) dated.emplace_back(p.streamId, p.offset, p.pts, p.hasDTS ? p.dts : p.pts);
  std::sort(dated.begin(), dated.end());
  return dated;
}

// Each call builds a new processor, so no parser state passes from one read pattern to the next.
MuxRecorder RunSystemStream(const std::vector<uint8_t>& file, const FeedOptions& options = {}) {
  MuxRecorder recorder;
  auto processor = std::make_unique<SSProcessor>();
  RunSessionLike(*processor, file, recorder, options);
  return recorder;
}

TEST(SystemStreamFixture, IsRecognisedByBothProbes) {
  const auto file = test_support::ReadTestData(kFile);
  SPL_SS::SSSystemStreamDescriptor probe;
  EXPECT_TRUE(probe.Detect(file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_TRUE(probe.DetectPackets(file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_TRUE(probe.IsDetected());
}

TEST(SystemStreamFixture, AnnouncesEveryDatedPacketWithFFmpegsTimeStampsAndOffsets) {
  EXPECT_EQ(Announced(RunSystemStream(test_support::ReadTestData(kFile))), OracleDated());
}

TEST(SystemStreamFixture, ParsesVideoAndAudioToTheLastFrameWhateverTheReadSizes) {
  const auto file = test_support::ReadTestData(kFile);
  const auto pictures = test_support::ReadCsv(std::string(kFile) + ".frames.csv").size() - 1;
  const auto packets = test_support::ReadCsv(std::string(kFile) + ".packets.csv");
  // One packet row stands for one audio frame here, so the count can be compared with the number
  // of parsed audio headers.
  const auto audioFrames = std::count_if(packets.begin() + 1, packets.end(), [](const auto& row) { return row[1] == "audio"; });
  const MuxRecorder whole = RunSystemStream(file);
  // Announced in stream id order.
  ASSERT_EQ(whole.streams.size(), 2u);
  EXPECT_EQ(whole.streams[0].id.streamId, 0xC0);
  EXPECT_EQ(whole.streams[0].format, "MPEG audio");
  EXPECT_EQ(static_cast<int64_t>(whole.streams[0].headers.size()), audioFrames);
  EXPECT_EQ(whole.streams[1].id.streamId, 0xE0);
  EXPECT_EQ(whole.streams[1].format, "MPEG video");
  EXPECT_EQ(whole.streams[1].headers.size(), pictures);
  // One generator serves all three sizes, so the reads of a later size depend on the draws made
  // before it. Repeating a failure takes the seed and the whole loop.
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  // A read is 1 + rng() % maxRead bytes, so it is never empty: the first size gives reads of 1 to
  // 9 bytes, which split headers and start codes.
  for (uint32_t maxRead : {9u, 1000u, 70'000u}) {
    SCOPED_TRACE(testing::Message() << "reads up to " << maxRead << ", seed " << test_support::Seed());
    const MuxRecorder pieces =
        RunSystemStream(file, {.bufferCapacity = 200'000, .nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }});
    EXPECT_EQ(Announced(pieces), Announced(whole));
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // size of one.
    ASSERT_EQ(pieces.streams.size(), whole.streams.size());
    for (size_t i = 0; i < whole.streams.size(); ++i) {
      EXPECT_EQ(pieces.streams[i].headers, whole.streams[i].headers);
      EXPECT_EQ(pieces.streams[i].payloadBytes, whole.streams[i].payloadBytes);
    }
  }
}

}  // namespace
