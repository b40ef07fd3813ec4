// The walker's reading of DCT coefficients: blocks written bit by bit with
// short codes (several of which are read at once), long codes, escapes and
// the end of block in both tables, up to the 64th scan position and one
// past it, wherever the codes around that position fall.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoderrecords/mpeg2_records.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "outside/ostrevin/tests/mpeg2_stream_writer.h"

namespace {

using namespace ostrevin_test;

std::string Times(int n, const std::string& code) {
  std::string s;
  for (int i = 0; i < n; ++i) s += code + " ";
  return s;
}

// Table zero: run 0, 1 and 2 at level +1, run 0 at level 2, run 14 (six
// leading zeros), a twelve-bit code (run 3) and a sixteen-bit one (run 1),
// signs included.
const std::string kZeroRun0 = "11 0", kZeroRun1 = "011 0", kZeroRun2 = "0101 1", kZeroLevel2 = "0100 1",
                  kZeroRun14 = "0000001110 0", kZeroTwelve = "000000011100 0", kZeroSixteen = "0000000000010011 1",
                  kZeroEnd = "10";
// Table one: run 0 and 1 at level +1, run 0 at levels 2 and 4, run 16 (six
// leading zeros).
const std::string kOneRun0 = "10 0", kOneRun1 = "010 1", kOneLevel2 = "110 0", kOneLevel4 = "11100 1",
                  kOneRun16 = "0000001101 1", kOneEnd = "0110";
// MPEG-2 escape: six-bit run, twelve-bit level.
std::string Escape(int run) {
  std::string s = "000001 ";
  for (int b = 5; b >= 0; --b) s += (run >> b & 1) ? '1' : '0';
  return s + " 000000000101";
}

struct CoefficientCase {
  std::string name;
  bool intra;
  bool tableOne;      // intra_vlc_format: intra blocks read table one
  std::string codes;  // the first luminance block's coefficients, without the end of block
  bool fits;          // every coefficient at scan position 63 or before
};

// Intra blocks count from position 1 (the DC is position 0); non-intra ones
// from 0, their first coefficient '1s' for run 0 at level ±1.
std::vector<CoefficientCase> Cases() {
  return {
      {"ZeroRun0To63", true, false, Times(63, kZeroRun0), true},
      {"ZeroRun0To64", true, false, Times(64, kZeroRun0), false},
      {"ZeroMixedTo63", true, false,
       Times(10, kZeroRun1) + kZeroSixteen + " " + kZeroTwelve + " " + Times(5, kZeroRun2) + Times(11, kZeroLevel2) +
           Times(11, kZeroRun0),
       true},
      {"ZeroMixedTo64", true, false,
       Times(10, kZeroRun1) + kZeroSixteen + " " + kZeroTwelve + " " + Times(5, kZeroRun2) + Times(11, kZeroLevel2) +
           Times(12, kZeroRun0),
       false},
      {"ZeroLongCodeTo64", true, false, Times(62, kZeroRun0) + kZeroSixteen, false},
      {"ZeroLongCodeTo63", true, false, Times(60, kZeroRun0) + kZeroSixteen + " " + kZeroRun0, true},
      {"ZeroSixZerosTo63", true, false, kZeroRun0 + " " + Times(4, kZeroRun14) + Times(2, kZeroRun0), true},
      {"ZeroSixZerosTo64", true, false, kZeroRun0 + " " + Times(4, kZeroRun14) + Times(3, kZeroRun0), false},
      {"ZeroEscapeTo63", true, false, kZeroRun0 + " " + Escape(61), true},
      {"ZeroEscapeTo64", true, false, kZeroRun0 + " " + Escape(62), false},
      {"ZeroEscapeThenShortCodes", true, false, Escape(20) + " " + Times(20, kZeroRun1) + Times(2, kZeroRun0), true},
      {"OneRun0To63", true, true, Times(63, kOneRun0), true},
      {"OneRun0To64", true, true, Times(64, kOneRun0), false},
      {"OneMixedTo63", true, true, Times(20, kOneRun1) + Times(3, kOneLevel4) + Times(20, kOneLevel2), true},
      {"OneMixedTo64", true, true, Times(20, kOneRun1) + Times(3, kOneLevel4) + Times(21, kOneLevel2), false},
      {"OneSixZerosTo63", true, true, Times(3, kOneRun16) + Times(12, kOneRun0), true},
      {"OneSixZerosTo64", true, true, Times(12, kOneRun0) + Times(3, kOneRun16) + kOneRun0, false},
      {"OneEscapeTo63", true, true, Times(2, kOneRun1) + Escape(58), true},
      {"OneEscapeTo64", true, true, Times(2, kOneRun1) + Escape(59), false},
      {"NonIntraFirstOnly", false, false, "1 1", true},
      {"NonIntraRun0To63", false, false, "1 0 " + Times(63, kZeroRun0), true},
      {"NonIntraRun0To64", false, false, "1 0 " + Times(64, kZeroRun0), false},
      {"NonIntraFirstLongCodeTo63", false, false, kZeroSixteen + " " + Times(62, kZeroRun0), true},
      {"NonIntraFirstLongCodeTo64", false, false, kZeroSixteen + " " + Times(63, kZeroRun0), false},
      {"NonIntraFirstSixZerosTo63", false, false, kZeroRun14 + " " + Times(49, kZeroRun0), true},
      {"NonIntraFirstSixZerosTo64", false, false, kZeroRun14 + " " + Times(50, kZeroRun0), false},
      {"NonIntraFirstEscapeTo63", false, false, Escape(63), true},
      {"NonIntraFirstEscapeTo64", false, false, Escape(63) + " " + kZeroRun0, false},
      {"NonIntraFirstRun1ThenMixed", false, false, kZeroRun1 + " " + Times(30, kZeroRun1) + kZeroLevel2, true},
      {"NonIntraFirstRun1ThenMixedTo64", false, false, kZeroRun1 + " " + Times(31, kZeroRun1) + kZeroLevel2, false},
  };
}

int BitsOf(const std::string& codes) {
  return static_cast<int>(std::count_if(codes.begin(), codes.end(), [](char c) { return c == '0' || c == '1'; }));
}

class Mpeg2WalkerCoefficients : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(Mpeg2WalkerCoefficients, CountsEveryBitAndStopsPastTheLastScanPosition) {
  const CoefficientCase& c = GetParam();
  Mpeg2StreamWriter w;
  w.Sequence({.width = 16, .height = 16}).Gop();
  PictureFields p;
  p.intra_vlc_format = c.tableOne;
  std::string blocks;
  if (c.intra) {
    // An I picture's one macroblock: DC sizes 0, the block under test first.
    const std::string& end = c.tableOne ? kOneEnd : kZeroEnd;
    blocks = "100 " + c.codes + " " + end + " " + Times(3, "100 " + end) + Times(2, "00 " + end);
    w.Picture(p);
    w.Slice(0, 8);
    w.Code("1 1").Code(blocks);
  } else {
    // A P macroblock without motion whose pattern codes block 0 alone.
    p.type = 2;
    p.f_code[0][0] = p.f_code[0][1] = 1;
    blocks = "1010 " + c.codes + " " + kZeroEnd;
    w.Picture(p);
    w.Slice(0, 8);
    w.Code("1 01").Code(blocks);
  }
  const std::vector<uint8_t> stream = w.End();
  const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
  ASSERT_EQ(pictures.size(), 1u);
  std::vector<mpeg2_records::Mpeg2MbInfo> mbs(1);
  const ostrevin::Mpeg2WalkResult result = ostrevin::WalkMpeg2Picture(
      pictures[0].params, stream.data() + pictures[0].begin, pictures[0].end - pictures[0].begin, mbs.data());
  if (c.fits) {
    EXPECT_EQ(result.errors, 0);
    EXPECT_EQ(mbs[0].residual_bits, BitsOf(blocks));
    EXPECT_EQ(mbs[0].size_bits, (c.intra ? 2 : 3) + BitsOf(blocks));
  } else {
    EXPECT_EQ(result.errors, 1);
    EXPECT_EQ(mbs[0].size_bits, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Mpeg2WalkerCoefficients, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
