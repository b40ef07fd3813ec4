// NAL units without start codes, as MP4 carries them (the entry points the
// index builder uses), the start-code finder against a plain search, and
// where a unit ends in a byte stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_state_slices.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_H264;

uint32_t Be(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// The mp4 fixture's parameter sets from its avcC box, then every video
// sample (found through FFmpeg's packet list) cut into its length-prefixed
// NAL units, each parsed from its header byte with its exact size.
TEST(H264NalUnits, MP4SamplesParseFromTheirNalHeaderBytes) {
  const auto file = test_support::ReadTestData("mp4_h264_aac.mp4");
  const std::string tag = "avcC";
  const auto box = std::search(file.begin(), file.end(), tag.begin(), tag.end());
  ASSERT_NE(box, file.end());
  const uint8_t* p = &*box + 4;
  const int lengthSize = (p[4] & 3) + 1;
  H264ParameterSets sets;
  p += 5;
  for (int kind = 0; kind < 2; ++kind) {
    const int count = kind == 0 ? (*p++ & 31) : *p++;
    ASSERT_EQ(count, 1);
    for (int i = 0; i < count; ++i) {
      const uint32_t size = Be(p, 2);
      if (kind == 0) {
        H264HdrSeqParSet sps;
        ASSERT_TRUE(sps.ParseNal(p + 2, size));
        EXPECT_EQ(sps.start_code_length, 0);
        sets.Store(sps);
      } else {
        H264HdrPictParSet pps;
        ASSERT_TRUE(pps.ParseNal(p + 2, size, sets.GetSeqParSet(0)));
        sets.Store(pps);
      }
      p += 2 + size;
    }
  }

  const auto packets = test_support::ReadCsv("mp4_h264_aac.mp4.packets.csv");
  H264StateSlices state;
  int pictures = 0, seis = 0;
  for (size_t row = 1; row < packets.size(); ++row) {
    if (packets[row][1] != "video") continue;
    const size_t pos = std::stoul(packets[row][6]);
    const size_t end = pos + std::stoul(packets[row][5]);
    ASSERT_LE(end, file.size());
    for (size_t at = pos; at + lengthSize <= end;) {
      const uint32_t size = Be(&file[at], lengthSize);
      const uint8_t* nal = &file[at + lengthSize];
      ASSERT_LE(at + lengthSize + size, end);
      const uint8_t type = nal[0] & 0x1F;
      if (type == NalSlice || type == NalSliceIdr) {
        H264HdrSlice slice;
        ASSERT_TRUE(slice.ParseNal(nal, size, sets)) << "at " << at;
        state.AddSlice(slice, *sets.GetSeqParSet(0));
        pictures += state.IsNewPicture();
      } else if (type == NalSei) {
        H264HdrSEI sei;
        EXPECT_TRUE(sei.ParseNal(nal, size, sets)) << "at " << at;
        EXPECT_TRUE(sei.HasPayloadType(5));
        ++seis;
      }
      at += lengthSize + size;
    }
  }
  EXPECT_EQ(pictures, static_cast<int>(test_support::ReadCsv("mp4_h264_aac.mp4.frames.csv").size()) - 1);
  EXPECT_EQ(seis, 1) << "x264's settings, in the first sample";
}

// The units H264Parser reports, with the step after each unit, against a
// byte-by-byte search for 00 00 00 01 or 00 00 01.
std::vector<size_t> Found(const std::vector<uint8_t>& data, bool end) {
  H264Parser parser;
  parser.SetData(data.data(), static_cast<uint32_t>(data.size()));
  parser.SetEndOfInput(end);
  std::vector<size_t> units;
  while (const uint8_t* p = parser.FindNext()) units.push_back(static_cast<size_t>(p - data.data()));
  return units;
}

std::vector<size_t> Searched(const std::vector<uint8_t>& data, bool end) {
  std::vector<size_t> units;
  const size_t need = end ? 4 : 9;
  for (size_t p = 0; p + need <= data.size();) {
    const uint8_t* d = &data[p];
    if (d[0] == 0 && d[1] == 0 && (d[2] == 1 || (d[2] == 0 && d[3] == 1))) {
      units.push_back(p);
      p += 4;
    } else {
      ++p;
    }
  }
  return units;
}

TEST(H264Parser, FindsWhatAPlainSearchFinds) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  for (int round = 0; round < 2000; ++round) {
    // Mostly zeros and ones, so start codes of both lengths, runs of zeros and
    // codes at both ends turn up.
    std::vector<uint8_t> data(1 + rng() % 80);
    for (auto& b : data) {
      const uint32_t r = rng() % 8;
      b = r < 4 ? 0 : r < 6 ? 1 : static_cast<uint8_t>(rng());
    }
    for (bool end : {false, true})
      ASSERT_EQ(Found(std::vector<uint8_t>(data), end), Searched(data, end))
          << "seed " << seed << " round " << round << " end " << end;
  }
}

// Whether a search over the finder's tail and a piece finds no unit is
// what the finder itself says of the joined bytes: for a start code of
// either length, a lone prefix or a pair of zeros at every place around the
// join (inside the tail, across it, at the piece's start and end), and for
// bytes dense in zeros and ones.
TEST(H264Parser, NoUnitAfterTheTailIsWhatTheFinderFindsInTheJoinedBytes) {
  struct Code {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Code codes[] = {
      {"none", {}},
      {"three-byte code", {0, 0, 1, 0x65}},
      {"four-byte code", {0, 0, 0, 1, 0x41}},
      {"prefix only", {0, 0, 1}},
      {"two zeros", {0, 0}},
      {"three zeros", {0, 0, 0}},
      {"zero, then a prefix cut", {0, 0, 0, 2}},
  };
  const H264Parser parser;
  const uint32_t tail = parser.GetMinimumTail();
  auto check = [&](const std::vector<uint8_t>& bytes) {
    H264Parser finder;
    finder.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const bool finds = finder.FindNext() != nullptr;
    // The piece alone in memory, so that a read past it is caught.
    const std::vector<uint8_t> piece(bytes.begin() + tail, bytes.end());
    EXPECT_EQ(parser.FindsNoUnitAfter(bytes.data(), piece.data(), static_cast<uint32_t>(piece.size())), !finds);
  };
  for (const uint32_t pieceSize : {9u, 10u, 11u, 12u, 13u, 40u, 184u}) {
    const uint32_t joined = tail + pieceSize;
    for (const Code& code : codes) {
      for (uint32_t at = 0; at + code.bytes.size() <= joined; ++at) {
        SCOPED_TRACE(testing::Message() << code.name << " at " << at << ", piece " << pieceSize);
        std::vector<uint8_t> bytes(joined, 0x5A);
        std::copy(code.bytes.begin(), code.bytes.end(), bytes.begin() + at);
        check(bytes);
      }
    }
  }
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    std::vector<uint8_t> bytes(tail + 9 + rng() % 200);
    for (auto& b : bytes) {
      const uint32_t r = rng() % 8;
      b = r < 2 ? 0 : r == 2 ? 1 : static_cast<uint8_t>(0x80 | rng());
    }
    check(bytes);
  }
  // A piece no longer than the tail is never passed over.
  const std::vector<uint8_t> bytes(tail * 2, 0x5A);
  EXPECT_FALSE(parser.FindsNoUnitAfter(bytes.data(), bytes.data() + tail, tail));
}

struct EndCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int end;  // -1: not found
};

class H264NalEnd : public testing::TestWithParam<EndCase> {};

TEST_P(H264NalEnd, IsAtTheFirstZeroOfTheNextStartCode) {
  const auto& b = GetParam().bytes;
  const uint8_t* end = FindNalEnd(b.data(), static_cast<uint32_t>(b.size()));
  EXPECT_EQ(end ? end - b.data() : -1, GetParam().end);
}

TEST_P(H264NalEnd, UnitSizeRunsToTheNextStartCodeOrTheEndOfTheData) {
  const auto& b = GetParam().bytes;
  const int expected = GetParam().end < 0 ? static_cast<int>(b.size()) : GetParam().end;
  EXPECT_EQ(static_cast<int>(NalUnitSize(b.data(), static_cast<uint32_t>(b.size()))), expected);
}

// Long units dense in zeros, escapes and 01/02 bytes: the end found is the
// first 00 00 0x (x <= 2) a bytewise search finds.
TEST(H264NalEndSearch, FindsWhatABytewiseSearchFindsInLongUnits) {
  std::mt19937 random(20261215);
  const uint8_t alphabet[] = {0, 0, 0, 1, 2, 3, 0x80, 0xFF};
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(3 + random() % 200);
    for (uint8_t& b : bytes) b = random() % 4 == 0 ? alphabet[random() % 8] : static_cast<uint8_t>(4 + random() % 250);
    int expected = -1;
    for (size_t i = 0; i + 3 <= bytes.size(); ++i)
      if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] <= 2) {
        expected = static_cast<int>(i);
        break;
      }
    const uint8_t* end = FindNalEnd(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(end ? end - bytes.data() : -1, expected) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, H264NalEnd,
                         testing::Values(EndCase{"ThreeByteCode", {0x67, 0x42, 0, 0, 1, 0x68}, 2},
                                         EndCase{"TrailingZeros", {0x67, 0x80, 0, 0, 0, 0, 1}, 2},
                                         EndCase{"EscapedZerosAreInside", {0x06, 0, 0, 3, 1, 0x80, 0, 0, 2}, 6},
                                         EndCase{"DataEndsFirst", {0x65, 0x88, 0, 0}, -1},
                                         EndCase{"OddRunOfZeros", {0x01, 0, 1, 0, 0, 0, 1}, 3}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
