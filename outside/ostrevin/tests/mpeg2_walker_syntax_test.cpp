// The walker on streams written bit by bit, for the syntax no encoder at
// hand writes: field pictures, dual prime, concealment vectors, 4:2:2 and
// 4:4:4 blocks, MPEG-1 escapes, stuffing, full-pel vectors and D-pictures.
// Every expected value below is worked out from the codes written.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoderrecords/mpeg2_records.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "outside/ostrevin/tests/mpeg2_sample_streams.h"
#include "outside/ostrevin/tests/mpeg2_stream_writer.h"
#include "tests/support/lavc_oracle.h"

namespace {

using namespace mpeg2_records;
using namespace ostrevin_test;

// These are the motion type codes 1 to 3 as they stand in modes under kMpeg2MbMotionTypeMask. The
// value 0x200 serves twice: it is frame motion in a frame picture and 16x8 in a field picture, so
// a check on it has to know the picture's structure.
constexpr int kFieldMotion = 0x100, kFrameMotion = 0x200, kDualPrime = 0x300;
constexpr int kField16x8 = 0x200;  // field_motion_type 2 of a field picture

// The table may cover two pictures, a second field following the first, but result is only that of
// the latest walk.
struct Walked {
  ostrevin::Mpeg2WalkResult result;
  std::vector<Mpeg2MbInfo> mbs;
};

// Appends one picture's table to what the caller passes in. For a field pair the first walk's
// slice count goes in as firstSlice, so the numbering runs on across both fields.
Walked Walk(const std::vector<uint8_t>& stream, const CodedPicture& p, Walked into = {}, int firstSlice = 0) {
  // Taken before the resize, this is where the new picture's macroblocks begin; those of an
  // earlier field stay in front.
  const size_t offset = into.mbs.size();
  into.mbs.resize(offset + static_cast<size_t>(p.params.width_mbs) * p.params.height_mbs);
  into.result = ostrevin::WalkMpeg2Picture(p.params, stream.data() + p.begin, p.end - p.begin,
                                           into.mbs.data() + offset, firstSlice);
  return into;
}

void ExpectVector(const int32_t* v, int x, int y, const char* what) {
  EXPECT_EQ(v[0], x) << what;
  EXPECT_EQ(v[1], y) << what;
}

TEST(Mpeg2WalkerSyntax, FieldPairHoldsFirstFieldRowsThenSecondsWithFieldPredictions) {
  const std::vector<uint8_t> stream = FieldPairStream();
  const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_EQ(pictures[1].params.height_mbs, 2);

  Walked pair = Walk(stream, pictures[1]);
  EXPECT_EQ(pair.result.slices, 2);
  pair = Walk(stream, pictures[2], std::move(pair), pair.result.slices);
  EXPECT_EQ(pair.result.errors, 0);
  EXPECT_EQ(pair.result.macroblocks, 6);
  // Two fields of 3 by 2 macroblocks. The macroblock count above is 6 because it belongs to the
  // second walk alone.
  ASSERT_EQ(pair.mbs.size(), 12u);

  for (int field = 0; field < 2; ++field) {
    const Mpeg2MbInfo* mb = pair.mbs.data() + 6 * field;
    // Each field has one slice for each row, so the first field holds slices 0 and 1 and the
    // second 2 and 3.
    EXPECT_EQ(mb[0].slice_number, 2 * field);
    EXPECT_EQ(mb[5].slice_number, 2 * field + 1);
    EXPECT_EQ(mb[0].modes, kMpeg2MbForward | kFieldMotion);
    ExpectVector(mb[0].forward, 2, -1, "field prediction");
    // Address increment '1', the three-bit type for forward without coefficients, and the two-bit
    // motion type.
    EXPECT_EQ(mb[0].mode_bits, 1 + 3 + 2);
    // One bit of field select, then '0010' for +2 and '011' for -1. With no coefficients the whole
    // macroblock is 6 + 8 = 14 bits.
    EXPECT_EQ(mb[0].mv_bits, 1 + 4 + 3);
    EXPECT_EQ(mb[0].size_bits, 14);
    EXPECT_EQ(mb[0].quantiser, 4);
    // A skipped P macroblock predicts from the same-parity field at zero.
    EXPECT_EQ(mb[1].modes, kMpeg2MbSkipped | kMpeg2MbForward | kFieldMotion);
    ExpectVector(mb[1].forward, 0, 0, "skipped");
    EXPECT_EQ(mb[1].size_bits, 0);
    // Predicted from zero again after the skip.
    EXPECT_EQ(mb[2].modes, kMpeg2MbForward | kDualPrime);
    ExpectVector(mb[2].forward, 1, 0, "dual prime");
    // Each motion code is followed by its own dmvector: '010' for +1 and two bits, then '1' for 0
    // and two bits. Dual prime codes no field select, and forward holds the coded vector without
    // the dmvector.
    EXPECT_EQ(mb[2].mv_bits, 3 + 2 + 1 + 2);
    EXPECT_EQ(mb[3].modes, kMpeg2MbForward | kField16x8);
    ExpectVector(mb[3].forward, 1, 1, "upper 16x8");
    // A macroblock's second vector goes to forward_bottom, whether it is the lower half here or
    // the bottom field in a frame picture.
    ExpectVector(mb[3].forward_bottom, -1, 2, "lower 16x8");
    EXPECT_EQ(mb[4].modes, kMpeg2MbSkipped | kMpeg2MbForward | kFieldMotion);
    ExpectVector(mb[5].forward, 3, -2, "after the skip");
  }
}

TEST(Mpeg2WalkerSyntax, FramePicturesPredictFieldVectorsInFieldLinesAndCarryConcealmentVectors) {
  const std::vector<uint8_t> stream = FramePicturesStream();
  const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
  ASSERT_EQ(pictures.size(), 2u);

  const Walked intra = Walk(stream, pictures[0]);
  EXPECT_EQ(intra.result.errors, 0);
  for (int row = 0; row < 2; ++row) {
    const Mpeg2MbInfo* mb = intra.mbs.data() + 3 * row;
    EXPECT_EQ(mb[0].modes, kMpeg2MbIntra);
    ExpectVector(mb[0].forward, 2, -1, "concealment");
    // An intra macroblock resets the vector predictor only when it has no concealment vector, so
    // this one starts from (2, -1) and not from zero.
    ExpectVector(mb[1].forward, 2, -1, "concealment predicted");
    ExpectVector(mb[2].forward, 0, 0, "concealment wrapped back");
    // Increment, type and dct_type, one bit each.
    EXPECT_EQ(mb[0].mode_bits, 3);
    // The codes for +2 and -1, then the marker bit that follows a concealment vector. The marker
    // counts as vector bits.
    EXPECT_EQ(mb[0].mv_bits, 4 + 3 + 1);
    // Each luma block is a DC size of 0 ('100') and an end of block ('10'), 5 bits; each chroma
    // block is '00' and '10', 4 bits.
    EXPECT_EQ(mb[0].residual_bits, 4 * 5 + 2 * 4);
    EXPECT_EQ(mb[0].coded_block_pattern, 0x3F);
  }

  const Walked inter = Walk(stream, pictures[1]);
  EXPECT_EQ(inter.result.errors, 0);
  const Mpeg2MbInfo* mb = inter.mbs.data();
  EXPECT_EQ(mb[0].modes, kMpeg2MbForward | kFieldMotion);
  ExpectVector(mb[0].forward, 1, 2, "top field");
  ExpectVector(mb[0].forward_bottom, 0, -1, "bottom field");
  EXPECT_EQ(mb[1].modes, kMpeg2MbForward | kDualPrime);
  ExpectVector(mb[1].forward, 2, 3, "dual prime");
  EXPECT_EQ(mb[2].modes, kMpeg2MbForward | kFrameMotion);
  // Predictors are kept in frame lines: the vertical 3 of the dual prime vector, in field lines,
  // is stored as 6, and a frame vector takes that up undivided.
  ExpectVector(mb[2].forward, 2, 6, "frame after dual prime");
  ExpectVector(mb[3].forward, 1, 1, "new slice");
  // A skipped macroblock of a frame picture takes frame motion, where a field picture gives field
  // motion. The skip also clears the predictor, so the (1, 1) before it does not reach the next
  // vector.
  EXPECT_EQ(mb[4].modes, kMpeg2MbSkipped | kMpeg2MbForward | kFrameMotion);
  ExpectVector(mb[5].forward, 0, 0, "after the skip");
}

// What libavcodec exports for a macroblock of our record, in frame layout
// ("x,y w×h: vx,vy"): field vectors in vector pairs come in frame lines,
// 16×8 halves with their own entries.
void AddExported(std::vector<std::string>& out, const Mpeg2MbInfo& mb, int column, int frameRow, bool pairs) {
  // y is the centre of the block, not its top: in frame row 1 the two halves of a pair stand at 20
  // and 28, each 8 lines high.
  auto add = [&](int y, int h, const int32_t* v, int scale) {
    out.push_back(std::to_string(16 * column + 8) + "," + std::to_string(y) + " " + std::to_string(h) + ": " +
                  std::to_string(v[0]) + "," + std::to_string(v[1] * scale));
  };
  // The forward vector of an intra macroblock may be a concealment vector, which predicts nothing
  // here and must not be listed.
  if (mb.modes & kMpeg2MbIntra) return;
  const int top = 16 * frameRow;
  if (pairs) {
    // Doubling turns field lines into frame lines: the pair (1, 2) and (0, -1) at column 0, row 0
    // becomes "8,4 8: 1,4" and "8,12 8: 0,-2".
    add(top + 4, 8, mb.forward, 2);
    add(top + 12, 8, mb.forward_bottom, 2);
  } else {
    add(top + 8, 16, mb.forward, 1);
  }
}

std::vector<std::string> ExportedBy(const test_support::LavcPicture& picture) {
  std::vector<std::string> out;
  for (const AVMotionVector& v : picture.vectors)
    out.push_back(std::to_string(v.dst_x) + "," + std::to_string(v.dst_y) + " " + std::to_string(v.h) + ": " +
                  std::to_string(v.motion_x * 2 / v.motion_scale) + "," +
                  std::to_string(v.motion_y * 2 / v.motion_scale));
  // Both lists are sorted as text, so the order of export does not matter, while a missing or
  // doubled entry still shows.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Mpeg2WalkerSyntax, LibavcodecExportsTheSameFieldAndDualPrimeVectors) {
  {
    const std::vector<uint8_t> stream = FramePicturesStream();
    const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
    const std::vector<test_support::LavcPicture> oracle = test_support::LavcOracle(stream, AV_CODEC_ID_MPEG2VIDEO);
    ASSERT_EQ(oracle.size(), 2u);
    const Walked inter = Walk(stream, pictures[1]);
    std::vector<std::string> ours;
    for (int i = 0; i < 6; ++i)
      AddExported(ours, inter.mbs[i], i % 3, i / 3, (inter.mbs[i].modes & kMpeg2MbMotionTypeMask) == kFieldMotion);
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, ExportedBy(oracle[1]));
  }
  {
    // libavcodec lays field macroblock rows out interleaved: field f's row
    // r is frame row 2r + f.
    const std::vector<uint8_t> stream = FieldPairStream();
    const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
    const std::vector<test_support::LavcPicture> oracle = test_support::LavcOracle(stream, AV_CODEC_ID_MPEG2VIDEO);
    // The two fields decode into one frame, so three coded pictures give two decoded ones.
    ASSERT_EQ(oracle.size(), 2u);
    Walked pair = Walk(stream, pictures[1]);
    pair = Walk(stream, pictures[2], std::move(pair), pair.result.slices);
    std::vector<std::string> ours;
    for (int i = 0; i < 12; ++i) {
      // For example, i = 10 is field 1, row 1, column 1, which lies in frame row 2 * 1 + 1 = 3.
      const int field = i / 6, row = i % 6 / 3;
      const bool pairs = (pair.mbs[i].modes & kMpeg2MbMotionTypeMask) == kField16x8;
      AddExported(ours, pair.mbs[i], i % 3, 2 * row + field, pairs);
    }
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, ExportedBy(oracle[1]));
  }
}

struct ChromaCase {
  const char* name;
  int chroma_format;
  const char* extraPattern;  // coded_block_pattern_1 or _2
  // The low six bits are the ordinary coded_block_pattern, and the extra pattern sits above them
  // from bit 6.
  int expectedPattern;
  int codedChromaBlocks;  // of the extra ones
};

class Mpeg2WalkerChroma : public ::testing::TestWithParam<ChromaCase> {};

TEST_P(Mpeg2WalkerChroma, ReadsTheFurtherChromaBlocksOfTheFormat) {
  const ChromaCase& c = GetParam();
  // Four luma blocks, with four chroma blocks in 4:2:2 and eight in 4:4:4.
  const int blocks = c.chroma_format == 3 ? 12 : 8;
  Mpeg2StreamWriter w;
  w.Sequence({.width = 32, .height = 16, .chroma_format = c.chroma_format}).Gop();
  w.Picture({});
  w.Slice(0, 8);
  w.Code("1 1");
  for (int b = 0; b < blocks; ++b) w.Code(b < 4 ? "100 10" : "00 10");
  w.Code("1 1");
  for (int b = 0; b < blocks; ++b) w.Code(b < 4 ? "100 10" : "00 10");
  PictureFields p;
  p.type = 2;
  p.temporal_reference = 1;
  // With an f_code of 1 a motion code has no residual bits after it, so '1' is a whole zero
  // component.
  p.f_code[0][0] = p.f_code[0][1] = 1;
  w.Picture(p);
  w.Slice(0, 8);
  // Forward and coded, (0, 0); luma coded (pattern 60), and the extra
  // pattern; each coded block one coefficient '1s' then the end of block.
  w.Code("1 1 1 1 111").Code(c.extraPattern);
  for (int b = 0; b < 4 + c.codedChromaBlocks; ++b) w.Code("10 10");
  // A second macroblock, forward without coefficients. It is read correctly only if the walker
  // took exactly the right number of blocks from the first.
  w.Code("1 001 1 1");
  const std::vector<uint8_t> stream = w.End();
  const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
  ASSERT_EQ(pictures.size(), 2u);

  const Walked intra = Walk(stream, pictures[0]);
  EXPECT_EQ(intra.result.errors, 0);
  EXPECT_EQ(intra.mbs[1].residual_bits, 4 * 5 + (blocks - 4) * 4);
  // An intra macroblock codes no pattern and has every block: 0xFF for 8 blocks, 0xFFF for 12.
  EXPECT_EQ(intra.mbs[1].coded_block_pattern, 0x3F | ((1 << (blocks - 6)) - 1) << 6);

  const Walked inter = Walk(stream, pictures[1]);
  EXPECT_EQ(inter.result.errors, 0);
  EXPECT_EQ(inter.mbs[0].coded_block_pattern, c.expectedPattern);
  // The pattern bits count as residual: 3 + 2 + 5 * 4 = 25 for 4:2:2, and 3 + 6 + 6 * 4 = 33 for
  // 4:4:4.
  EXPECT_EQ(inter.mbs[0].residual_bits, 3 + (blocks - 6) + (4 + c.codedChromaBlocks) * 4);
  EXPECT_EQ(inter.mbs[1].modes, kMpeg2MbForward | kFrameMotion);
}

// The extra pattern is two bits in 4:2:2 and six in 4:4:4. '10' is 2 with one block coded;
// '100001' is 33 with two.
INSTANTIATE_TEST_SUITE_P(Formats, Mpeg2WalkerChroma,
                         ::testing::Values(ChromaCase{"Chroma422", 2, "10", 60 | 2 << 6, 1},
                                           ChromaCase{"Chroma444", 3, "100001", 60 | 33 << 6, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mpeg2WalkerSyntax, Mpeg1EscapesStuffingSlicesAcrossRowsFullPelVectorsAndDPictures) {
  Mpeg2StreamWriter w;
  w.Sequence({.width = 32, .height = 32, .mpeg2 = false}).Gop();
  w.Picture({});
  w.Slice(0, 8);  // one slice for both rows
  // Stuffing, then an intra macroblock whose first block has three escapes:
  // 16-bit level after 0x00, 16-bit level after 0x80, 8-bit level.
  w.Code("00000001111 1 1").Code("100");
  // Run 2, then level 0x90 = 144. The next escape has run 0 and level 0x70 - 256 = -144, and the
  // last has run 1 and level 5.
  w.Code("000001 000010").Bits(0x00, 8).Bits(0x90, 8);
  w.Code("000001 000000").Bits(0x80, 8).Bits(0x70, 8);
  w.Code("000001 000001").Bits(0x05, 8).Code("10");
  w.Code("100 10 100 10 100 10 00 10 00 10");
  for (int m = 1; m < 4; ++m) w.Code("1 1").Code(kIntraDcOnly420);

  PictureFields p;
  p.type = 2;
  p.temporal_reference = 1;
  p.full_pel_forward = true;
  p.forward_f_code = 2;
  w.Picture(p);
  w.Slice(0, 8);
  // Each component is (|code| - 1) * 2 + r + 1 with the code's sign: 2 + 1 + 1 = 4, and 0 + 0 + 1
  // gives -1.
  w.Code("1 001").Code("0010 1 011 0");  // (+2 r 1, -1 r 0) with r_size 1: (4, -1) pels
  w.Code("010 001").Code("1 1");          // three on: two skipped, then (0, 0)

  PictureFields d;
  d.type = 4;
  d.temporal_reference = 2;
  w.Picture(d);
  w.Slice(0, 8);
  // Each luma DC has size 3 ('101') and three bits of difference, and each chroma DC has size 0. A
  // D-picture has no end of block codes; one end-of-macroblock bit closes the macroblock instead.
  for (int m = 0; m < 4; ++m) w.Code("1 1").Code("101 000 101 000 101 000 101 000 00 00").Code("1");
  const std::vector<uint8_t> stream = w.End();
  const std::vector<CodedPicture> pictures = SplitCodedPictures(stream);
  ASSERT_EQ(pictures.size(), 3u);

  const Walked intra = Walk(stream, pictures[0]);
  EXPECT_EQ(intra.result.errors, 0);
  EXPECT_EQ(intra.result.slices, 1);
  EXPECT_EQ(intra.result.macroblocks, 4);
  EXPECT_EQ(intra.mbs[0].mode_bits, 11 + 1 + 1);
  // The DC size, two escapes of 6 + 6 + 16 bits, one of 6 + 6 + 8 and the end of block, then the
  // five plain blocks: 104 bits in all.
  EXPECT_EQ(intra.mbs[0].residual_bits, 3 + 2 * 28 + 20 + 2 + 3 * 5 + 2 * 4);
  EXPECT_EQ(intra.mbs[3].slice_number, 0);
  EXPECT_EQ(intra.mbs[3].modes, kMpeg2MbIntra);

  const Walked inter = Walk(stream, pictures[1]);
  EXPECT_EQ(inter.result.errors, 0);
  EXPECT_EQ(inter.mbs[0].modes, kMpeg2MbForward | kFrameMotion);
  // The record holds half pels in every case, so the full-pel (4, -1) is doubled.
  ExpectVector(inter.mbs[0].forward, 8, -2, "full-pel vector in half pels");
  EXPECT_EQ(inter.mbs[0].mv_bits, 5 + 4);
  EXPECT_EQ(inter.mbs[1].modes, kMpeg2MbSkipped | kMpeg2MbForward | kFrameMotion);
  EXPECT_EQ(inter.mbs[2].modes, kMpeg2MbSkipped | kMpeg2MbForward | kFrameMotion);
  ExpectVector(inter.mbs[3].forward, 0, 0, "after the skips");

  const Walked dc = Walk(stream, pictures[2]);
  EXPECT_EQ(dc.result.errors, 0);
  EXPECT_EQ(dc.result.macroblocks, 4);
  for (const Mpeg2MbInfo& mb : dc.mbs) {
    EXPECT_EQ(mb.modes, kMpeg2MbIntra);
    EXPECT_EQ(mb.residual_bits, 4 * 6 + 2 * 2 + 1);
  }
}

}  // namespace
