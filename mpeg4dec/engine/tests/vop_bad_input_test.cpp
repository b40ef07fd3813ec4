// Damaged pictures: a macroblock that does not decode stops its picture,
// which the driver then skips (or shows damaged when asked to), and the
// next intra picture decodes as if nothing had happened; vectors at the
// edge of their range at the picture's corners read only the stores'
// borders and decode as libavcodec decodes them.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/engine/tests/texture_block_writer.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kQcifMacroblocks = 99;

// A QCIF H.263 picture header (no options).
void PictureHeader(BitWriter& w, int temporalReference, bool predicted, int quant) {
  w.Bits(0x20, 22).Bits(static_cast<uint64_t>(temporalReference), 8).Bits(0b10, 2).Bits(0, 3).Bits(2, 3);
  w.Bit(predicted).Bit(false).Bit(false).Bit(false).Bit(false).Bits(static_cast<uint64_t>(quant), 5);
  w.Bit(false).Bit(false);  // CPM, PEI
}

// An intra macroblock without coefficients: six blocks of DC only.
void FlatIntraMacroblock(BitWriter& w) {
  WriteCode(w, VlcMcbpcICodes, 0);
  WriteCode(w, VlcCbpy4Codes, 0);
  for (int b = 0; b < 6; ++b) w.Bits(100, 8);
}

void GobHeader(BitWriter& w, int number, int quant) {
  w.AlignZero().Bits(1, 17).Bits(static_cast<uint64_t>(number), 5).Bits(0, 2).Bits(static_cast<uint64_t>(quant), 5);
}

// The inter table's code of (last, run, level 1) with its sign bit (+):
// the table short-header intra blocks take for their AC coefficients.
void InterTableCode(BitWriter& w, int last, int run) {
  for (int i = 0; i < kTcoefEscape; ++i) {
    const CoefficientEvent& e = TcoefInterEvents[i];
    if (e.last == last && e.run == run && e.level == 1) {
      WriteCode(w, VlcTcoefCodes, i);
      w.Bit(false);
      return;
    }
  }
  ADD_FAILURE() << "no code for last " << last << " run " << run;
}

// Five flat intra macroblocks, then one whose block 0 has `codes` after
// its DC and whose other blocks have DC 16 (a macroblock that decoded
// would not look untouched).
void BlockZeroAfterFiveFlat(BitWriter& w, const std::function<void(BitWriter&)>& codes) {
  for (int i = 0; i < 5; ++i) FlatIntraMacroblock(w);
  WriteCode(w, VlcMcbpcICodes, 0);
  WriteCode(w, VlcCbpy4Codes, 8);  // block 0 coded
  w.Bits(100, 8);
  codes(w);
  for (int b = 1; b < 6; ++b) w.Bits(16, 8);
  w.Bits(0xFF, 8);
}

struct DamageCase {
  const char* name;
  // Writes the intra picture's macroblocks from the first one on.
  std::function<void(BitWriter&)> macroblocks;
  int lastDecoded;  // the last macroblock the picture decodes before it stops
};

std::vector<uint8_t> DamagedPicture(const DamageCase& c) {
  BitWriter w;
  PictureHeader(w, 0, false, 8);
  c.macroblocks(w);
  w.AlignZero();
  return w.Take();
}

const DamageCase kDamage[] = {
    {"UndecodableMcbpc",
     [](BitWriter& w) {
       for (int i = 0; i < 5; ++i) FlatIntraMacroblock(w);
       w.Bits(0, 9).Bits(0xFF, 8);
     },
     4},
    {"UndecodableCbpy",
     [](BitWriter& w) {
       for (int i = 0; i < 5; ++i) FlatIntraMacroblock(w);
       WriteCode(w, VlcMcbpcICodes, 0);
       w.Bits(0, 6).Bits(0xFF, 8);
     },
     4},
    {"RunPastCoefficient63",
     [](BitWriter& w) {
       for (int i = 0; i < 5; ++i) FlatIntraMacroblock(w);
       WriteCode(w, VlcMcbpcICodes, 0);
       WriteCode(w, VlcCbpy4Codes, 8);  // block 0 coded
       w.Bits(100, 8);
       WriteCode(w, VlcTcoefCodes, kTcoefEscape);
       w.Bit(false).Bits(63, 6).Bits(1, 8);  // run 63 after the DC: position 64
       w.Bits(0xFF, 8);
     },
     4},
    // Table codes: runs of 26 to positions 27 and 54, then one of 10.
    {"TableCodeRunPastCoefficient63",
     [](BitWriter& w) {
       BlockZeroAfterFiveFlat(w, [](BitWriter& b) {
         InterTableCode(b, 0, 26);
         InterTableCode(b, 0, 26);
         InterTableCode(b, 0, 10);
       });
     },
     4},
    {"LastTableCodeRunPastCoefficient63",
     [](BitWriter& w) {
       BlockZeroAfterFiveFlat(w, [](BitWriter& b) {
         InterTableCode(b, 0, 26);
         InterTableCode(b, 0, 26);
         InterTableCode(b, 1, 10);
       });
     },
     4},
    {"GobNumberGoingBack",
     [](BitWriter& w) {
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
       GobHeader(w, 3, 8);
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
       GobHeader(w, 2, 8);
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
     },
     43},
    {"GobNumberPastTheLastGob",
     [](BitWriter& w) {
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
       GobHeader(w, 9, 8);
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
     },
     10},
    {"GobQuantiserZero",
     [](BitWriter& w) {
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
       GobHeader(w, 1, 0);
       for (int i = 0; i < 11; ++i) FlatIntraMacroblock(w);
     },
     10},
};

class DamagedIntraPicture : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedIntraPicture, IsSkippedAndTheNextIntraPictureDecodesBitExactly) {
  std::vector<uint8_t> stream = DamagedPicture(GetParam());
  const std::vector<uint8_t> good = test_support::ReadTestData("m4d_h263_qcif_2.263");
  stream.insert(stream.end(), good.begin(), good.end());
  ExpectFrameMd5s(DecodeWithEngine(stream, 1), test_support::TestDataPath("m4d_h263_qcif_2.263.framemd5"));
}

TEST_P(DamagedIntraPicture, ShownDamagedHoldsTheMacroblocksBeforeTheFaultAndLeavesTheRest) {
  const std::vector<uint8_t> stream = DamagedPicture(GetParam());
  Mpeg4DecoderCore core;
  core.SetIdctPrecision(1);
  core.options.errorMode = 1;
  struct Recorder : OutputHook {
    void Deliver(const FrameStore& store) override {
      damaged = store.picture.damaged;
      const uint8_t* y = store.Origin(kPlaneY);
      // A flat macroblock of DC 100: 800 / 8 = 100 in every sample.
      auto sample = [&](int mb) { return y[mb / 11 * 16 * store.Stride(kPlaneY) + mb % 11 * 16 + 15]; };
      lastFlat = sample(lastDecoded) == 100;
      // The first picture decodes into a store filled with mid-grey.
      nextUntouched = sample(lastDecoded + 1) == 0x80;
      ++delivered;
    }
    int lastDecoded = 0, delivered = 0;
    bool damaged = false, lastFlat = false, nextUntouched = false;
  } recorder;
  recorder.lastDecoded = GetParam().lastDecoded;
  core.SetOutputHook(&recorder);
  int32_t pending = 0;
  DecodeResult r{};
  core.DecodeData(stream.data(), static_cast<int32_t>(stream.size()), SampleTimeInfo{}, pending, r);
  for (int i = 0; i < 4; ++i) core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
  core.SetOutputHook(nullptr);
  ASSERT_EQ(recorder.delivered, 1);
  EXPECT_TRUE(recorder.damaged);
  EXPECT_TRUE(recorder.lastFlat);
  EXPECT_TRUE(recorder.nextUntouched);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedIntraPicture, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A P-picture whose corner macroblocks point as far out of the picture as
// their vectors reach: (-32, -32) at the top left, (31, 31) at the bottom
// right; every other macroblock is skipped.
// The intra picture that begins the fixture m4d_h263_qcif_2.263.
std::vector<uint8_t> FixtureIntraPicture() {
  const std::vector<uint8_t> good = test_support::ReadTestData("m4d_h263_qcif_2.263");
  size_t second = 3;
  while (second + 3 < good.size() && !(good[second] == 0 && good[second + 1] == 0 && (good[second + 2] & 0xFC) == 0x80))
    ++second;
  EXPECT_LT(second + 3, good.size());
  return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(second));
}

TEST(CornerVectors, ReadOnlyTheBordersAndDecodeAsLibavcodecDoes) {
  // The fixture's intra picture, then the predicted one.
  std::vector<uint8_t> stream = FixtureIntraPicture();
  BitWriter w;
  PictureHeader(w, 2, true, 8);
  auto coded = [&](int vx, int vy) {
    w.Bit(false);                   // COD
    WriteCode(w, VlcMcbpcPCodes, 0);     // inter, no chroma coded
    WriteCode(w, VlcCbpy4Codes, 15);     // inter meaning: no luma coded
    WriteCode(w, VlcMvdCodes, vx + 32);
    WriteCode(w, VlcMvdCodes, vy + 32);
  };
  for (int mb = 0; mb < kQcifMacroblocks; ++mb) {
    if (mb == 0) coded(-32, -32);
    else if (mb == kQcifMacroblocks - 1) coded(31, 31);
    else w.Bit(true);
  }
  w.AlignZero();
  const std::vector<uint8_t> predicted = w.Take();
  stream.insert(stream.end(), predicted.begin(), predicted.end());

  std::vector<I420Picture> ours;
  ASSERT_EQ(DifferenceFromLibavcodec(stream, "corners.263", 1, 2, &ours), "");
  EXPECT_EQ(ours[1].macroblocks[0].forward[0].x, -32);
  EXPECT_EQ(ours[1].macroblocks[kQcifMacroblocks - 1].forward[0].y, 31);
}

// A P-picture that stops inside its first macroblock's coded block 0 after
// three of its coefficients, shown damaged, then a P-picture whose first
// macroblock codes block 0 again, with coefficients across the block: every
// picture as when the stop came before any coefficient. (The coefficients
// of a block that did not decode must not reach a later block.)
TEST(DamagedInterBlock, LeavesNoCoefficientForTheNextPicture) {
  auto codedBlock0 = [](BitWriter& w) {
    w.Bit(false);                      // COD
    WriteCode(w, VlcMcbpcPCodes, 0);   // inter, no chroma coded
    WriteCode(w, VlcCbpy4Codes, 15 - 8);  // inter meaning: block 0 alone
    WriteCode(w, VlcMvdCodes, 32);
    WriteCode(w, VlcMvdCodes, 32);
  };
  auto stream = [&](int coefficientsBeforeTheStop) {
    std::vector<uint8_t> bytes = FixtureIntraPicture();
    BitWriter w;
    PictureHeader(w, 2, true, 8);
    codedBlock0(w);
    for (int i = 0; i < coefficientsBeforeTheStop; ++i) {
      WriteCode(w, VlcTcoefCodes, 12 + i);  // last 0, run 1, levels 1, 2, 3
      w.Bit(i & 1);
    }
    w.Bits(0, 12);  // begins no code word
    w.AlignZero();
    PictureHeader(w, 4, true, 8);
    codedBlock0(w);
    BlockLevels levels{};
    levels[0] = 3;
    levels[36] = -2;
    levels[63] = 1;
    WriteBlockEvents(w, levels, 0, ScanZigzag, false);
    for (int mb = 1; mb < kQcifMacroblocks; ++mb) w.Bit(true);
    w.AlignZero();
    const std::vector<uint8_t> pictures = w.Take();
    bytes.insert(bytes.end(), pictures.begin(), pictures.end());
    return bytes;
  };
  struct Samples : OutputHook {
    void Deliver(const FrameStore& store) override {
      std::vector<uint8_t> all;
      for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? store.width / 2 : store.width, h = plane ? store.height / 2 : store.height;
        for (int y = 0; y < h; ++y) {
          const uint8_t* row = store.Origin(plane) + y * store.Stride(plane);
          all.insert(all.end(), row, row + w);
        }
      }
      pictures.push_back(std::move(all));
    }
    std::vector<std::vector<uint8_t>> pictures;
  };
  auto showDamaged = [](Mpeg4DecoderCore& core) { core.options.errorMode = 1; };
  for (uint32_t precision : {0u, 1u}) {
    Samples stopAtOnce, stopAfterThree;
    DecodeWithEngine(stream(0), precision, stopAtOnce, showDamaged);
    DecodeWithEngine(stream(3), precision, stopAfterThree, showDamaged);
    ASSERT_EQ(stopAtOnce.pictures.size(), 3u) << precision;
    EXPECT_TRUE(stopAfterThree.pictures == stopAtOnce.pictures) << precision;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
