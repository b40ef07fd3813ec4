// Interlaced layers beyond the bit-exact table of real streams: a spliced
// not-coded VOP with and without a time of its own, and field vectors
// pointing as far out as they reach, which read only the stores' borders.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

struct NotCodedCase {
  const char* name;
  uint32_t timeIncrement;  // of 5 bits; the VOP before it has 1
  int copies;
};
class NotCodedVopInAnInterlacedLayer : public testing::TestWithParam<NotCodedCase> {};

// A not-coded P-VOP spliced in after the second VOP: one with a time of its
// own is shown as a copy of the reference; one that repeats the time of the
// reference before it (the placeholder packed B-frames leave) shows nothing.
// The interlaced VOPs after it decode unchanged either way.
TEST_P(NotCodedVopInAnInterlacedLayer, IsShownAsACopyOnlyWithATimeOfItsOwn) {
  const std::string file = "m4d_ilace_top1.m4v";
  const std::vector<uint8_t> good = test_support::ReadTestData(file);
  const std::vector<Unit> units = SplitUnits(good);
  size_t third = 0;
  for (size_t i = 0, vops = 0; i < units.size() && !third; ++i)
    if (good[units[i].begin + 3] == 0xB6 && ++vops == 3) third = units[i].begin;
  ASSERT_GT(third, 0u);
  BitWriter w;
  // P, no modulo time base, marker, the increment, marker, not coded, stuffing.
  w.Bits(0x1B6, 32).Bits(0b01, 2).Bit(false).Bit(true).Bits(GetParam().timeIncrement, 5).Bit(true).Bit(false);
  w.Bit(false).AlignOnes();
  std::vector<uint8_t> stream(good.begin(), good.begin() + static_cast<ptrdiff_t>(third));
  const std::vector<uint8_t> vop = w.Take();
  stream.insert(stream.end(), vop.begin(), vop.end());
  stream.insert(stream.end(), good.begin() + static_cast<ptrdiff_t>(third), good.end());

  std::vector<I420Picture> pictures = DecodeWithEngine(stream, 1);
  const auto copies = std::erase_if(pictures, [](const I420Picture& p) { return p.vopCoded == 0; });
  EXPECT_EQ(copies, static_cast<size_t>(GetParam().copies));
  ExpectBitExactWithOracle(pictures, file);
}

INSTANTIATE_TEST_SUITE_P(Times, NotCodedVopInAnInterlacedLayer,
                         testing::Values(NotCodedCase{"RepeatingTheTimeBefore", 1, 0},
                                         NotCodedCase{"WithATimeOfItsOwn", 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// One vector difference of f_code 7: a motion code and its six residual bits.
void WriteMvd(BitWriter& w, int32_t diff) {
  if (diff == 0) {
    WriteCode(w, VlcMvdCodes, 32);
    return;
  }
  const int32_t magnitude = diff < 0 ? -diff : diff;
  const int32_t code = (magnitude - 1) / 64 + 1, residual = (magnitude - 1) % 64;
  WriteCode(w, VlcMvdCodes, 32 + (diff < 0 ? -code : code));
  w.Bits(static_cast<uint64_t>(residual), 6);
}

// The fixture's VOL and intra VOP, then a P-VOP (f_code 7) whose corner
// macroblocks are field predicted with vectors as far out of the picture as
// f_code 7 reaches (about 1000 samples) and every other macroblock is
// skipped. Unclamped, these would read far outside the reference.
TEST(FieldVectorsPastThePicture, ReadOnlyTheBordersAndDecodeAsLibavcodecDoes) {
  const std::vector<uint8_t> good = test_support::ReadTestData("m4d_ilace_top1.m4v");
  const std::vector<Unit> units = SplitUnits(good);
  size_t second = 0;
  for (size_t i = 0, vops = 0; i < units.size() && !second; ++i)
    if (good[units[i].begin + 3] == 0xB6 && ++vops == 2) second = units[i].begin;
  ASSERT_GT(second, 0u);
  std::vector<uint8_t> stream(good.begin(), good.begin() + static_cast<ptrdiff_t>(second));
  BitWriter w;
  w.Bits(0x1B6, 32).Bits(0b01, 2).Bit(false).Bit(true).Bits(1, 5).Bit(true).Bit(true);  // P, time 1, coded
  w.Bit(false).Bits(0, 3).Bit(true).Bit(false);  // rounding 0, intra_dc_vlc_thr 0, top first, zigzag
  w.Bits(8, 5).Bits(7, 3);                       // quantiser 8, f_code 7
  constexpr int kWidth = 22, kMacroblocks = 22 * 18;
  struct Corner {
    int mb;
    int32_t x, y;
  };
  const Corner corners[] = {{0, -2048, -2048}, {kWidth - 1, 2047, -2048}, {kMacroblocks - kWidth, -2048, 2047},
                            {kMacroblocks - 1, 2047, 2047}};
  for (int mb = 0; mb < kMacroblocks; ++mb) {
    const Corner* corner = nullptr;
    for (const Corner& c : corners)
      if (c.mb == mb) corner = &c;
    if (!corner) {
      w.Bit(true);  // not coded
      continue;
    }
    w.Bit(false);
    WriteCode(w, VlcMcbpcPCodes, 0);   // inter, no chroma coded
    WriteCode(w, VlcCbpy4Codes, 15);   // inter meaning: no luma coded
    w.Bit(true).Bit(true).Bit(false);  // field prediction: top from the bottom field, bottom from the top
    // Both fields take the corner vector; the second field's difference is
    // against the same macroblock prediction.
    for (int field = 0; field < 2; ++field) {
      WriteMvd(w, corner->x);
      WriteMvd(w, corner->y);
    }
  }
  w.Bit(false);
  while (w.BitCount() % 8) w.Bit(true);
  const std::vector<uint8_t> predicted = w.Take();
  stream.insert(stream.end(), predicted.begin(), predicted.end());

  std::vector<I420Picture> ours;
  ASSERT_EQ(DifferenceFromLibavcodec(stream, "field_corners.m4v", 1, 2, &ours), "");
  // The field vectors were read as written (vertical at frame scale).
  EXPECT_EQ(ours[1].macroblocks[0].forward[0].x, -2048);
  EXPECT_EQ(ours[1].macroblocks[kMacroblocks - 1].forward[0].y, 2 * 2047);
}

}  // namespace
}  // namespace mpeg4dec_test
