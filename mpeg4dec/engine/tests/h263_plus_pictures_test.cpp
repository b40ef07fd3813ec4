// Hand-built H.263+ pictures for what FFmpeg's encoder never writes: slices
// sent in arbitrary order, rectangular slices, and vectors under UUI "1",
// whose range the picture size limits. QCIF, PLUSPTYPE with UFEP 1.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kColumns = 11, kRows = 9, kMacroblocks = kColumns * kRows;
constexpr int kMbaBits = 7;  // 49..99 macroblocks
constexpr int kQuant = 6;

struct PlusOptions {
  bool predicted = false;
  bool umv = false;
  bool uuiLimited = false;  // UUI "1" rather than "01"
  bool slices = false, rectangular = false, anyOrder = false;
  int firstMb = 0;  // where the slice after the picture header starts
};

// A QCIF picture header with PLUSPTYPE (UFEP 1), PQUANT and an empty PEI,
// then, in slice structured mode, the first slice's SEPB1, MBA and SEPB3.
void PictureHeader(BitWriter& w, int temporalReference, const PlusOptions& o) {
  w.Bits(0x20, 22).Bits(static_cast<uint64_t>(temporalReference), 8).Bits(0b10, 2).Bits(0, 3).Bits(7, 3);
  w.Bits(1, 3);                                      // UFEP
  w.Bits(2, 3).Bit(false).Bit(o.umv).Bits(0, 4);     // QCIF, no clock, UMV, no SAC, AP, AIC, DF
  w.Bit(o.slices).Bits(0, 4).Bits(0x8, 4);           // SS, no RPS, ISD, AIV, MQ; fixed bits
  w.Bits(o.predicted ? 1 : 0, 3).Bits(0, 3).Bits(0, 2).Bit(true);
  w.Bit(false);  // CPM
  if (o.umv) {
    if (o.uuiLimited) w.Bit(true);
    else w.Bits(0b01, 2);
  }
  if (o.slices) w.Bit(o.rectangular).Bit(o.anyOrder);  // SSS
  w.Bits(kQuant, 5).Bit(false);
  if (o.slices) {
    w.Bit(true).Bits(static_cast<uint64_t>(o.firstMb), kMbaBits).Bit(true);
    if (o.rectangular) w.Bits(kColumns - 1, 4);  // SWI
  }
}

void SliceHeader(BitWriter& w, int firstMb) {
  w.AlignZero().Bits(1, 17).Bit(true).Bits(static_cast<uint64_t>(firstMb), kMbaBits);
  w.Bits(kQuant, 5).Bit(true).Bits(0, 2);  // SQUANT, SEPB3, GFID
}

// An intra macroblock of an I picture with DC only: the same level in its
// six blocks.
void DcOnlyIntraMacroblock(BitWriter& w, int dc) {
  WriteCode(w, VlcMcbpcICodes, 0);
  WriteCode(w, VlcCbpy4Codes, 0);
  for (int b = 0; b < 6; ++b) w.Bits(static_cast<uint64_t>(dc), 8);
}

// A recognisable level for every macroblock.
int DcOf(int mb) { return 16 + (mb * 37) % 220; }

void WriteUvlc(BitWriter& w, int value) {
  if (value == 0) {
    w.Bit(true);
    return;
  }
  const int magnitude = value < 0 ? -value : value;
  int top = 0;
  while ((magnitude >> (top + 1)) != 0) ++top;
  w.Bit(false);
  for (int bit = top - 1; bit >= 0; --bit) w.Bit(((magnitude >> bit) & 1) != 0).Bit(true);
  w.Bit(value < 0).Bit(false);
}

// An inter macroblock without coefficients and with the vector (dx, dy) in
// half samples as its difference.
void InterMacroblock(BitWriter& w, int dx, int dy) {
  w.Bit(false);  // COD
  WriteCode(w, VlcMcbpcPCodes, 0);
  WriteCode(w, VlcCbpy4Codes, 15);  // inter: no luma block coded
  WriteUvlc(w, dx);
  WriteUvlc(w, dy);
  if (dx == 1 && dy == 1) w.Bit(true);
}

// An intra picture cut into slices that start at `starts` (in the order
// given), each running to the next larger start.
std::vector<uint8_t> SlicedIntraPicture(const std::vector<int>& starts, bool anyOrder) {
  BitWriter w;
  PlusOptions o;
  o.slices = true;
  o.anyOrder = anyOrder;
  o.firstMb = starts.front();
  PictureHeader(w, 0, o);
  for (size_t i = 0; i < starts.size(); ++i) {
    if (i > 0) SliceHeader(w, starts[i]);
    int end = kMacroblocks;
    for (int s : starts)
      if (s > starts[i] && s < end) end = s;
    for (int mb = starts[i]; mb < end; ++mb) DcOnlyIntraMacroblock(w, DcOf(mb));
  }
  w.AlignZero();
  return w.Take();
}

// The slices of an intra picture sent in any order land where their MBA
// says, as the same slices in order do in libavcodec.
TEST(H263PlusSlices, SlicesInArbitraryOrderLandWhereTheirAddressSays) {
  const std::vector<uint8_t> inOrder = SlicedIntraPicture({0, 30, 55, 77}, false);
  const std::vector<uint8_t> shuffled = SlicedIntraPicture({55, 0, 77, 30}, true);
  test_support::TempDir dir;
  const std::string path = dir.File("ordered.263");
  WriteStreamFile(path, inOrder);
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(path);
  ASSERT_EQ(theirs.size(), 1u);
  for (const std::vector<uint8_t>* stream : {&inOrder, &shuffled}) {
    const std::vector<I420Picture> ours = DecodeWithEngine(*stream, 1);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(FirstDifference(0, ours[0], theirs[0]), "");
  }
}

struct BrokenSliceCase {
  const char* name;
  std::vector<int> starts;
  bool anyOrder;
};
class H263PlusBrokenSlices : public testing::TestWithParam<BrokenSliceCase> {};

// Slices that leave a gap, cover a macroblock twice, or come out of order
// without the picture allowing it: the picture is damaged, not guessed at.
TEST_P(H263PlusBrokenSlices, MakeThePictureDamaged) {
  Mpeg4DecoderCore core;
  const std::vector<uint8_t> stream = SlicedIntraPicture(GetParam().starts, GetParam().anyOrder);
  int32_t pending = 0;
  DecodeResult r{};
  core.DecodeData(stream.data(), static_cast<int32_t>(stream.size()), SampleTimeInfo{}, pending, r);
  core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
  EXPECT_EQ(core.picturesNotDecoded, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, H263PlusBrokenSlices,
    testing::Values(BrokenSliceCase{"OutOfOrderWithoutPermission", {0, 55, 30, 77}, false},
                    BrokenSliceCase{"FirstSliceNotAtZero", {30, 0}, false},
                    BrokenSliceCase{"AMacroblockTwice", {0, 30, 30}, true},
                    BrokenSliceCase{"AGapAtTheEnd", {30, 55}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(H263PlusSlices, RectangularSlicesAreRefusedByNameAndCounted) {
  BitWriter w;
  PlusOptions o;
  o.slices = o.rectangular = true;
  PictureHeader(w, 0, o);
  for (int mb = 0; mb < kMacroblocks; ++mb) DcOnlyIntraMacroblock(w, DcOf(mb));
  w.AlignZero();
  const std::vector<uint8_t> stream = w.Take();
  HeaderParser h;
  h.shortVideoHeader = 1;
  h.reader.Bind(stream.data(), stream.size());
  h.reader.SkipBits(22);
  ASSERT_TRUE(h.video_plane_with_short_header());
  EXPECT_EQ(h.unsupported, UnsupportedTool::RectangularSlices);
  Mpeg4DecoderCore core;
  int32_t pending = 0;
  DecodeResult r{};
  core.DecodeData(stream.data(), static_cast<int32_t>(stream.size()), SampleTimeInfo{}, pending, r);
  core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
  EXPECT_EQ(core.picturesUnsupported, 1);
}

struct VectorCase {
  const char* name;
  bool uuiLimited;
  int dy;  // half samples, of the macroblock at the bottom left
  bool damaged;
};
class H263PlusVectorRange : public testing::TestWithParam<VectorCase> {};

// An intra picture, then a predicted one whose macroblock at the bottom
// left has a vertical vector of dy half samples and every other macroblock
// is skipped. Under UUI "01" any vector decodes as libavcodec decodes it;
// under UUI "1" QCIF vectors stay within -32 .. 31.5 samples.
TEST_P(H263PlusVectorRange, FollowsTheRangeOfTheUui) {
  BitWriter w;
  PictureHeader(w, 0, PlusOptions{});
  for (int mb = 0; mb < kMacroblocks; ++mb) DcOnlyIntraMacroblock(w, DcOf(mb));
  w.AlignZero();
  PlusOptions p;
  p.predicted = p.umv = true;
  p.uuiLimited = GetParam().uuiLimited;
  PictureHeader(w, 1, p);
  for (int mb = 0; mb < kMacroblocks; ++mb) {
    if (mb == kMacroblocks - kColumns) InterMacroblock(w, 2, GetParam().dy);
    else w.Bit(true);  // COD: not coded
  }
  w.AlignZero();
  const std::vector<uint8_t> stream = w.Take();
  if (GetParam().damaged) {
    Mpeg4DecoderCore core;
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(stream.data(), static_cast<int32_t>(stream.size()), SampleTimeInfo{}, pending, r);
    for (int i = 0; i < 4; ++i) core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
    EXPECT_EQ(core.picturesNotDecoded, 1);
    return;
  }
  EXPECT_EQ(DifferenceFromLibavcodec(stream, "vectors.263", 1, 2), "");
}

INSTANTIATE_TEST_SUITE_P(Vectors, H263PlusVectorRange,
                         testing::Values(VectorCase{"UnlimitedFarUp", false, -200, false},
                                         VectorCase{"LimitedWithinRange", true, -64, false},
                                         VectorCase{"LimitedPastTheRange", true, -66, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
