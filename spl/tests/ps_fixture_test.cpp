// The program-stream fixtures of testdata/ against FFmpeg's view of them:
// every PES packet FFmpeg dated is announced at its offset with its PTS and
// DTS, the streams of the formats the library parses are announced and
// parsed to the last picture, whatever the read sizes; and the same holds
// for the bare PES packets of a program stream with its packs cut out.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "spl/ps/detect_pes.h"
#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/tests/ps_run.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;

// stream_id, sub-stream id, offset, PTS, DTS.
using Dated = std::tuple<int, int, int64_t, int64_t, int64_t>;

struct OracleStream {
  int streamId;
  int subStreamId;
  std::string codec;
};

// FFmpeg's program-stream ids: 0x1e0 for stream_id 0xE0, the sub-stream id
// alone (0x80) for private stream 1.
OracleStream ToStream(const std::string& id, const std::string& codec) {
  const int value = std::stoi(id, nullptr, 16);
  if (value >= 0x100) return {value & 0xFF, 0, codec};
  return {0xBD, value, codec};
}

std::vector<std::string> Header(const std::vector<std::vector<std::string>>& rows) { return rows.empty() ? std::vector<std::string>{} : rows[0]; }

size_t ColumnIndex(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  const auto header = Header(rows);
  const auto it = std::find(header.begin(), header.end(), name);
  EXPECT_NE(it, header.end()) << "no column " << name;
  return static_cast<size_t>(it - header.begin());
}

std::vector<OracleStream> OracleStreams(const std::string& file) {
  const auto rows = test_support::ReadCsv(file + ".streams.csv");
  const size_t id = ColumnIndex(rows, "id");
  const size_t codec = ColumnIndex(rows, "codec_name");
  std::vector<OracleStream> streams;
  for (size_t r = 1; r < rows.size(); ++r) streams.push_back(ToStream(rows[r][id], rows[r][codec]));
  return streams;
}

// The packets FFmpeg gives a position: its time stamps are those of the PES
// header at that position, or, for a header without them, FFmpeg's own
// interpolation.
std::vector<Dated> OracleDated(const std::string& file, const std::function<int64_t(int64_t)>& position) {
  const auto streams = OracleStreams(file);
  const auto rows = test_support::ReadCsv(file + ".packets.csv");
  const size_t index = ColumnIndex(rows, "stream_index");
  const size_t pts = ColumnIndex(rows, "pts");
  const size_t dts = ColumnIndex(rows, "dts");
  const size_t pos = ColumnIndex(rows, "pos");
  std::vector<Dated> dated;
  for (size_t r = 1; r < rows.size(); ++r) {
    if (rows[r][pos].empty() || rows[r][pts].empty()) continue;
    const OracleStream& s = streams.at(std::stoul(rows[r][index]));
    const int64_t p = std::stoll(rows[r][pts]);
    dated.emplace_back(s.streamId, s.subStreamId, position(std::stoll(rows[r][pos])), p,
                       rows[r][dts].empty() ? p : std::stoll(rows[r][dts]));
  }
  std::sort(dated.begin(), dated.end());
  return dated;
}

bool Listed(const std::vector<OracleStream>& streams, int streamId, int subStreamId) {
  return std::any_of(streams.begin(), streams.end(), [&](const OracleStream& s) {
    return s.streamId == streamId && s.subStreamId == subStreamId;
  });
}

// The packets of the streams FFmpeg lists that the oracle should show: every
// one with a PTS, and those without a PTS at the offsets the oracle names
// (FFmpeg's interpolated time stamps taken over).
std::vector<Dated> Announced(const MuxRecorder& recorder, const std::vector<Dated>& oracle,
                             const std::vector<OracleStream>& streams) {
  std::vector<Dated> dated;
  for (const PacketRecord& p : recorder.packets) {
    const int sub = p.streamId == 0xBD ? p.subStreamId : 0;
    if (!Listed(streams, p.streamId, sub)) continue;
    if (p.hasPTS) {
      dated.emplace_back(p.streamId, sub, p.offset, p.pts, p.hasDTS ? p.dts : p.pts);
      continue;
    }
    const auto named = std::find_if(oracle.begin(), oracle.end(), [&](const Dated& d) {
      return std::get<0>(d) == p.streamId && std::get<1>(d) == sub && std::get<2>(d) == p.offset;
    });
    if (named != oracle.end()) dated.push_back(*named);
  }
  std::sort(dated.begin(), dated.end());
  return dated;
}

// The format each codec FFmpeg names is parsed as; codecs of formats not
// built yet are absent.
const std::map<std::string, std::string> kParsedAs = {{"mpeg2video", "MPEG video"}, {"mpeg1video", "MPEG video"},
                                                     {"mp2", "MPEG audio"},        {"ac3", "AC-3"},
                                                     {"pcm_dvd", "LPCM"},          {"dvd_nav_packet", ""}};

const StreamRecord* FindStream(const MuxRecorder& recorder, int streamId, int subStreamId) {
  for (const StreamRecord& s : recorder.streams)
    if (s.id.streamId == streamId && s.id.subStreamId == subStreamId) return &s;
  return nullptr;
}

int64_t Same(int64_t position) { return position; }

std::string FileName(const char* file) {
  std::string name;
  for (const char* p = file; *p && *p != '.'; ++p)
    if (*p != '_') name += (name.empty() || p[-1] == '_') ? static_cast<char>(std::toupper(*p)) : *p;
  return name;
}

std::string FixtureName(const testing::TestParamInfo<const char*>& info) { return FileName(info.param); }

struct PsFixture {
  const char* file;
  // Bytes the pre-scan reads; a stream that starts later is found during
  // the parse.
  size_t prescan = SIZE_MAX;
};

const PsFixture kFixtures[] = {
    {"ps_mp2.vob"}, {"ps_ac3.vob"}, {"ps_lpcm.vob"}, {"ps_two_video.mpg"}, {"ps_mp2_late_audio.vob", 150'000},
};

std::string PsFixtureName(const testing::TestParamInfo<PsFixture>& info) { return FileName(info.param.file); }

class ProgramStreamFixture : public testing::TestWithParam<PsFixture> {
 protected:
  void SetUp() override {
    file_ = test_support::ReadTestData(GetParam().file);
    ASSERT_FALSE(file_.empty());
    streams_ = OracleStreams(GetParam().file);
  }
  void Run(MuxRecorder& recorder, const FeedOptions& options = {}) {
    auto processor = std::make_unique<PSProcessor>();
    RunSessionLike(*processor, file_, recorder, options, GetParam().prescan);
  }
  std::vector<uint8_t> file_;
  std::vector<OracleStream> streams_;
};

TEST_P(ProgramStreamFixture, IsRecognisedAsProgramStream) {
  EXPECT_TRUE(SPL_PS::DetectPES::IsProgramStream(file_.data(), static_cast<uint32_t>(file_.size())));
}

TEST_P(ProgramStreamFixture, AnnouncesEveryDatedPacketWithFFmpegsTimeStampsAndOffsets) {
  MuxRecorder recorder;
  Run(recorder);
  const auto oracle = OracleDated(GetParam().file, &Same);
  EXPECT_EQ(Announced(recorder, oracle, streams_), oracle);
}

TEST_P(ProgramStreamFixture, AnnouncesAndParsesTheStreamsOfBuiltFormats) {
  MuxRecorder recorder;
  Run(recorder);
  const auto frames = test_support::ReadCsv(std::string(GetParam().file) + ".frames.csv");
  const size_t frameStream = ColumnIndex(frames, "stream_index");
  for (size_t i = 0; i < streams_.size(); ++i) {
    const OracleStream& expected = streams_[i];
    const auto parsedAs = kParsedAs.find(expected.codec);
    if (parsedAs == kParsedAs.end()) continue;
    SCOPED_TRACE(expected.codec);
    const StreamRecord* stream = FindStream(recorder, expected.streamId, expected.subStreamId);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->format, parsedAs->second);
    if (stream->format == "MPEG video") {
      const auto pictures = std::count_if(frames.begin() + 1, frames.end(), [&](const auto& row) {
        return std::stoul(row[frameStream]) == i;
      });
      EXPECT_EQ(static_cast<int64_t>(stream->headers.size()), pictures);
    }
    if (stream->format == "MPEG audio" || stream->format == "AC-3") {
      // FFmpeg lists every audio frame.
      const auto packets = test_support::ReadCsv(std::string(GetParam().file) + ".packets.csv");
      const auto frames = std::count_if(packets.begin() + 1, packets.end(), [&](const auto& row) {
        return std::stoul(row[0]) == i;
      });
      EXPECT_EQ(static_cast<int64_t>(stream->headers.size()), frames);
    }
    if (stream->format == "LPCM") {
      // One private header per packet, each at the packet's first payload byte.
      const auto packets = std::count_if(recorder.packets.begin(), recorder.packets.end(), [&](const PacketRecord& p) {
        return p.streamId == expected.streamId && p.subStreamId == expected.subStreamId;
      });
      EXPECT_EQ(static_cast<int64_t>(stream->headers.size()), packets);
    }
  }
}

TEST_P(ProgramStreamFixture, ReadSizesChangeNothing) {
  MuxRecorder whole;
  Run(whole);
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  for (uint32_t maxRead : {7u, 300u, 5000u, 70'000u}) {
    SCOPED_TRACE(testing::Message() << "reads up to " << maxRead << ", seed " << test_support::Seed());
    MuxRecorder pieces;
    Run(pieces, {.bufferCapacity = 200'000, .nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }});
    EXPECT_EQ(pieces.packets.size(), whole.packets.size());
    EXPECT_EQ(Announced(pieces, {}, streams_), Announced(whole, {}, streams_));
    ASSERT_EQ(pieces.streams.size(), whole.streams.size());
    for (size_t i = 0; i < whole.streams.size(); ++i) {
      EXPECT_EQ(pieces.streams[i].id, whole.streams[i].id);
      EXPECT_EQ(pieces.streams[i].payloadBytes, whole.streams[i].payloadBytes);
      EXPECT_EQ(pieces.streams[i].headers, whole.streams[i].headers);
      EXPECT_EQ(pieces.streams[i].values, whole.streams[i].values);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProgramStreamFixture, testing::ValuesIn(kFixtures), PsFixtureName);

}  // namespace

namespace {

// The PES packets of a program stream without its packs, system headers and
// end code, and where each packet moved.
struct BarePes {
  std::vector<uint8_t> bytes;
  std::map<int64_t, int64_t> moved;  // original offset -> new offset
};

BarePes StripPacks(const std::vector<uint8_t>& ps) {
  BarePes bare;
  size_t i = 0;
  while (i + 6 <= ps.size()) {
    const uint8_t* p = ps.data() + i;
    EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1) << "no start code at " << i;
    if (!(p[0] == 0 && p[1] == 0 && p[2] == 1)) break;
    size_t length = 4;  // program end code
    if (p[3] == 0xBA) length = 14 + (p[13] & 7);
    else if (p[3] == 0xBB) length = 6 + (p[4] << 8 | p[5]);
    else if (p[3] != 0xB9) {
      length = 6 + (p[4] << 8 | p[5]);
      bare.moved[static_cast<int64_t>(i)] = static_cast<int64_t>(bare.bytes.size());
      bare.bytes.insert(bare.bytes.end(), p, p + std::min(length, ps.size() - i));
    }
    i += length;
  }
  return bare;
}

class BarePesFixture : public testing::TestWithParam<const char*> {};

TEST_P(BarePesFixture, AnnouncesEveryDatedPacketAtItsNewOffset) {
  const auto ps = test_support::ReadTestData(GetParam());
  const BarePes bare = StripPacks(ps);
  ASSERT_FALSE(bare.bytes.empty());
  EXPECT_TRUE(SPL_PS::DetectPES::IsPESStream(bare.bytes.data(), static_cast<uint32_t>(bare.bytes.size())));
  EXPECT_FALSE(SPL_PS::DetectPES::IsProgramStream(bare.bytes.data(), static_cast<uint32_t>(bare.bytes.size())));
  const auto oracle = OracleDated(GetParam(), [&](int64_t pos) {
    const auto it = bare.moved.find(pos);
    return it == bare.moved.end() ? -1 : it->second;
  });
  MuxRecorder recorder;
  auto processor = std::make_unique<PSProcessor>();
  RunSessionLike(*processor, bare.bytes, recorder);
  EXPECT_EQ(Announced(recorder, oracle, OracleStreams(GetParam())), oracle);
  EXPECT_EQ(recorder.packs, 0);
  const StreamRecord* video = FindStream(recorder, 0xE0, 0);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->format, "MPEG video");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BarePesFixture, testing::Values("ps_mp2.vob", "ps_lpcm.vob"), FixtureName);

}  // namespace
