// The session with multiplexes: transport streams (188, 192 and 204-byte
// packets), program streams (and bare PES packets) and MPEG-1 system
// streams open, their pre-scan finds the streams and the streams' own
// elements follow; PVA and a multiplex without a stream it can tell are
// refused. The transport stream's pre-scan ends once every stream is known,
// and at the limit when a listed stream never comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyser/model/analysis_session.h"
#include "analyser/model/element_kind.h"
#include "analyser/model/tests/session_doubles.h"
#include "tests/support/test_data.h"

namespace {

using namespace session_test;
using Kind = CAnalysisSession::StreamKind;

int64_t CountKind(const CElementStore& store, int32_t kind) {
  int64_t n = 0;
  for (int64_t i = 0; i < store.Count(); ++i) n += store.GetKind(i) == kind;
  return n;
}

struct MultiplexCase {
  const char* file;
  Kind kind;
  const char* name;
  int64_t pictures;  // of every video stream
};

class MultiplexSession : public testing::TestWithParam<MultiplexCase> {};

TEST_P(MultiplexSession, OpensAndParsesTheVideoItCarries) {
  const MultiplexCase& c = GetParam();
  MemorySource source(test_support::ReadTestData(c.file));
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_EQ(session.GetStreamKind(), c.kind);
  EXPECT_STREQ(session.GetStreamTypeName(), c.name);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(session.Parse({}), S_FALSE);
  EXPECT_EQ(CountKind(store, kKindVESPictureHdr), c.pictures);
  EXPECT_EQ(CountKind(store, kKindVESSeqHdr) > 0, c.pictures > 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MultiplexSession,
                         testing::Values(MultiplexCase{"ts_mpeg2_mp2.ts", Kind::kStreamTransport, "Transport", 50},
                                         MultiplexCase{"ts_two_programs.ts", Kind::kStreamTransport, "Transport", 50},
                                         MultiplexCase{"ts_s302m.ts", Kind::kStreamTransport, "Transport", 25},
                                         MultiplexCase{"m2ts_h264_ac3.m2ts", Kind::kStreamTransport, "Transport", 0},
                                         MultiplexCase{"ps_mp2.vob", Kind::kStreamProgram, "Program", 50},
                                         MultiplexCase{"ps_lpcm.vob", Kind::kStreamProgram, "Program", 50},
                                         MultiplexCase{"ps_two_video.mpg", Kind::kStreamProgram, "Program", 100},
                                         MultiplexCase{"sys_mpeg1.mpg", Kind::kStreamSystem, "System", 50},
                                         MultiplexCase{"sys_header_length_bit12.mpg", Kind::kStreamSystem, "System", 25},
                                         MultiplexCase{"ps_header_length_bit15.vob", Kind::kStreamProgram, "Program", 50}),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.file; *p && *p != '.'; ++p)
                             if (*p != '_') name += *p;
                           return name;
                         });

// The PES packets of a program stream without its pack and system headers.
std::vector<uint8_t> PesPacketsOf(const std::vector<uint8_t>& ps) {
  std::vector<uint8_t> bare;
  for (size_t i = 0; i + 14 <= ps.size();) {
    const uint8_t* p = ps.data() + i;
    size_t length = 4;  // program end code
    if (p[3] == 0xBA) length = 14 + (p[13] & 7);
    else if (p[3] != 0xB9) length = 6 + (p[4] << 8 | p[5]);
    if (p[3] != 0xBA && p[3] != 0xBB && p[3] != 0xB9) bare.insert(bare.end(), p, p + std::min(length, ps.size() - i));
    i += length;
  }
  return bare;
}

TEST(MultiplexSessionOpen, BarePesPacketsOpenAsAProgramStream) {
  MemorySource source(PesPacketsOf(test_support::ReadTestData("ps_mp2.vob")));
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_EQ(session.GetStreamKind(), Kind::kStreamProgram);
  EXPECT_EQ(session.Parse({}), S_FALSE);
  EXPECT_EQ(CountKind(store, kKindVESPictureHdr), 50);
}

// Seven PVA video packets chained by their lengths.
std::vector<uint8_t> PvaPackets() {
  std::vector<uint8_t> file;
  for (uint8_t i = 0; i < 7; ++i) {
    const std::vector<uint8_t> header{'A', 'V', 1, i, 0x55, 0, 0, 100};
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), 100, 0x11);
  }
  return file;
}

// A program stream whose only stream is a program stream map: no format.
std::vector<uint8_t> MapOnly() {
  const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  std::vector<uint8_t> file;
  for (int i = 0; i < 20; ++i) {
    file.insert(file.end(), pack, pack + sizeof pack);
    const std::vector<uint8_t> map{0x00, 0x00, 0x01, 0xBC, 0x00, 0x20};
    file.insert(file.end(), map.begin(), map.end());
    file.insert(file.end(), 0x20, 0x80);
  }
  return file;
}

// The packets of a transport stream without those of some PIDs.
std::vector<uint8_t> WithoutPids(const std::vector<uint8_t>& ts, std::initializer_list<uint16_t> pids) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const uint16_t pid = static_cast<uint16_t>((ts[at + 1] & 0x1F) << 8 | ts[at + 2]);
    if (std::find(pids.begin(), pids.end(), pid) == pids.end())
      out.insert(out.end(), ts.begin() + static_cast<std::ptrdiff_t>(at), ts.begin() + static_cast<std::ptrdiff_t>(at + 188));
  }
  return out;
}

std::vector<uint8_t> Looped(const std::vector<uint8_t>& bytes, size_t atLeast) {
  std::vector<uint8_t> out;
  while (out.size() < atLeast) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

TEST(MultiplexSessionOpen, TransportStreamOf204BytePacketsOpens) {
  const auto ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  std::vector<uint8_t> file;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    file.insert(file.end(), ts.begin() + static_cast<std::ptrdiff_t>(at), ts.begin() + static_cast<std::ptrdiff_t>(at + 188));
    file.insert(file.end(), 16, 0x00);  // parity bytes
  }
  MemorySource source(file);
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_EQ(session.GetStreamKind(), Kind::kStreamTransport);
  EXPECT_EQ(session.Parse({}), S_FALSE);
  EXPECT_EQ(CountKind(store, kKindVESPictureHdr), 50);
}

// Every PES packet of every PID of a transport stream is described: one
// element per packet that starts a PES packet.
TEST(MultiplexSessionOpen, TransportStreamDescribesEveryPESPacket) {
  const auto ts = test_support::ReadTestData("ts_two_programs.ts");
  int64_t starts = 0;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const uint16_t pid = static_cast<uint16_t>((ts[at + 1] & 0x1F) << 8 | ts[at + 2]);
    starts += (ts[at + 1] & 0x40) != 0 && pid >= 0x100 && pid < 0x1000;
  }
  MemorySource source(ts);
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_EQ(session.Parse({}), S_FALSE);
  EXPECT_GT(starts, 0);
  EXPECT_EQ(CountKind(store, kKindPSPesPacket), starts);
}

TEST(MultiplexSessionOpen, TransportPrescanEndsOnceEveryStreamIsKnown) {
  MemorySource source(Looped(test_support::ReadTestData("ts_mpeg2_mp2.ts"), 12'000'000));
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_LE(source.furthestRead, int64_t{2} * CAnalysisSession::ReadChunkSize);
}

TEST(MultiplexSessionOpen, TransportPrescanStopsAtTheLimitWhenAListedStreamNeverComes) {
  // The PMT lists the audio PID 0x101, whose packets are gone.
  const auto ts = WithoutPids(test_support::ReadTestData("ts_mpeg2_mp2.ts"), {0x101});
  MemorySource source(Looped(ts, 14'000'000));
  CAnalysisSession session;
  CElementStore store;
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  EXPECT_GT(source.furthestRead, CAnalysisSession::PrescanLimit);
  EXPECT_LE(source.furthestRead, CAnalysisSession::PrescanLimit + CAnalysisSession::ReadChunkSize);
}

TEST(MultiplexSessionOpen, RefusesPvaAndAMultiplexWithoutAStreamItCanTell) {
  // Also a transport stream whose PSI names streams that never come.
  const auto psiOnly = WithoutPids(test_support::ReadTestData("ts_mpeg2_mp2.ts"), {0x100, 0x101});
  for (const auto& bytes : {PvaPackets(), MapOnly(), psiOnly}) {
    MemorySource source(bytes);
    CAnalysisSession session;
    CElementStore store;
    EXPECT_EQ(session.Open(&source, &store), VFW_E_UNSUPPORTED_STREAM);
    EXPECT_FALSE(session.IsOpen());
  }
}

}  // namespace
