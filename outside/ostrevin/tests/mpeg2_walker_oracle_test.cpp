// The walker against libavcodec on the committed MPEG-1/MPEG-2 streams:
// quantisers against the encoding parameters it exports, vectors against
// its exported motion vectors, intra/skip/direction/field against its
// macroblock type cells, and every slice's bits against the slice's size.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decoderrecords/mpeg2_records.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using mpeg2_records::Mpeg2MbInfo;
using namespace ostrevin_test;

// Scales for q_scale_type 1, indexed by the five-bit code: code 16 gives 24 here, where the linear
// rule gives 32.
constexpr int kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                     24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// Turns a walked code into the scale libavcodec exports. MPEG-1 takes the linear rule whatever
// q_scale_type says. The table has no bounds check, so code has to be 0 to 31.
int QuantiserScaleOf(const CodedPicture& p, int code) {
  return p.params.mpeg2 && p.q_scale_type ? kNonLinearScale[code] : 2 * code;
}

// Points into the vector SplitCodedPictures returned, which has to outlive it and keep its
// elements in place.
struct WalkedPicture {
  const CodedPicture* coded;
  std::vector<Mpeg2MbInfo> mbs;
};

// Mismatches of one kind, with the first few described.
struct Mismatches {
  // Counts every mismatch, while the text stops growing after five.
  int count = 0;
  std::string first;
  void Add(const std::string& what) {
    if (count++ < 5) first += "  " + what + "\n";
  }
};

// The comparison passes the display-order index as picture; the messages saying "coded picture"
// use decoding order instead, so the two numbers can differ for the same picture.
std::string Where(int picture, int column, int row) {
  std::ostringstream s;
  s << "picture " << picture << " mb " << column << "," << row;
  return s.str();
}

class Mpeg2WalkerOracle : public ::testing::TestWithParam<std::string> {};

// Works in two passes. The first walks the pictures in coded order and accounts for the bits of
// each slice, which needs no oracle. The second sorts the walks into display order, pairs them by
// index with libavcodec's pictures and compares macroblock by macroblock. Mismatches are collected
// and asserted at the end, so one run shows every kind that differs.
TEST_P(Mpeg2WalkerOracle, AgreesWithLibavcodecOnEveryMacroblock) {
  const std::string name = GetParam();
  const std::vector<uint8_t> stream = test_support::ReadTestData(name);
  const std::vector<CodedPicture> coded = SplitCodedPictures(stream);
  ASSERT_FALSE(coded.empty());

  std::vector<WalkedPicture> walked;
  Mismatches slices;
  for (const CodedPicture& p : coded) {
    // Two field pictures make one output picture, which would break the one-to-one pairing with
    // the oracle below.
    ASSERT_EQ(p.params.picture_structure, mpeg2_records::kMpeg2FramePicture) << "field pictures not expected here";
    WalkedPicture w{&p, std::vector<Mpeg2MbInfo>(static_cast<size_t>(p.params.width_mbs) * p.params.height_mbs)};
    const ostrevin::Mpeg2WalkResult r =
        ostrevin::WalkMpeg2Picture(p.params, stream.data() + p.begin, p.end - p.begin, w.mbs.data());
    const int index = static_cast<int>(walked.size());
    EXPECT_EQ(r.errors, 0) << "coded picture " << index;
    EXPECT_EQ(r.macroblocks, p.params.width_mbs * p.params.height_mbs) << "coded picture " << index;
    // Each slice's macroblocks fill it: after them only the zero bits that
    // align the next start code.
    const std::vector<SliceSpan> spans = SlicesOf(stream, p);
    // Fatal because the loop below indexes spans by slice number up to r.slices.
    ASSERT_EQ(static_cast<int>(spans.size()), r.slices);
    std::map<int, int64_t> bits;
    for (const Mpeg2MbInfo& mb : w.mbs) bits[mb.slice_number] += mb.size_bits;
    for (int s = 0; s < r.slices; ++s) {
      // The quantiser code and one extra_bit_slice, plus the three-bit
      // slice_vertical_position_extension that MPEG-2 adds above 2800 lines. The start code is
      // already outside the span.
      const int header = 5 + 1 + (p.params.mpeg2 && p.params.vertical_size > 2800 ? 3 : 0);
      const int64_t payload = static_cast<int64_t>(spans[s].end - spans[s].begin) * 8 - header;
      const int64_t rest = payload - bits[s];
      // A span of 100 bytes leaves 800 - 6 = 794 payload bits, so macroblocks totalling 787 to 794
      // pass. Fewer means the walk stopped early or lost bits, more means it counted bits the
      // slice does not have.
      if (rest < 0 || rest >= 8) {
        std::ostringstream what;
        what << "coded picture " << index << " slice " << s << ": " << bits[s] << " bits of " << payload;
        slices.Add(what.str());
      }
    }
    walked.push_back(std::move(w));
  }
  EXPECT_EQ(slices.count, 0) << slices.first;

  // libavcodec returns pictures in display order.
  std::vector<const WalkedPicture*> display;
  // The pointers are taken only once walked is complete, since a push_back may move its elements.
  for (const WalkedPicture& w : walked) display.push_back(&w);
  // temporal_reference restarts with each GOP, so the GOP count is compared first. Pictures coded
  // as 0, 3, 1, 2 within one GOP come out as 0, 1, 2, 3.
  std::stable_sort(display.begin(), display.end(), [](const WalkedPicture* a, const WalkedPicture* b) {
    return a->coded->gop != b->coded->gop ? a->coded->gop < b->coded->gop
                                          : a->coded->temporal_reference < b->coded->temporal_reference;
  });
  test_support::LavcOptions options;
  options.macroblockCells = true;
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(name), options);
  ASSERT_EQ(oracle.size(), display.size());

  Mismatches qp, intra, skip, direction, field, vectors;
  int compared = 0;
  for (size_t i = 0; i < oracle.size(); ++i) {
    const test_support::LavcPicture& o = oracle[i];
    const WalkedPicture& w = *display[i];
    const int width = w.coded->params.width_mbs;
    // Vectors by macroblock: [column,row] -> the exported entries.
    std::map<std::pair<int, int>, std::vector<AVMotionVector>> exported;
    // The destination is in pixels, so one at (40, 20) is filed under column 2, row 1. Both
    // vectors of a field-predicted macroblock land under the same key.
    for (const AVMotionVector& v : o.vectors) exported[{v.dst_x / 16, v.dst_y / 16}].push_back(v);
    for (int row = 0; row < w.coded->params.height_mbs; ++row) {
      for (int column = 0; column < width; ++column) {
        const Mpeg2MbInfo& mb = w.mbs[static_cast<size_t>(row) * width + column];
        const std::string at = Where(static_cast<int>(i), column, row);
        if (o.hasQp) {
          // Samples the middle of the macroblock: column 2, row 1 is read at (40, 24).
          const int expected = o.QpAt(16 * column + 8, 16 * row + 8);
          if (QuantiserScaleOf(*w.coded, mb.quantiser) != expected)
            qp.Add(at + ": code " + std::to_string(mb.quantiser) + ", oracle " + std::to_string(expected));
        }
        const std::string cell = o.CellAt(column, row);
        // The first character of a cell gives the macroblock type and the third its interlacing.
        // Macroblocks without a full cell are not counted in compared.
        if (cell.size() == 3 && o.hasVectors) {
          ++compared;
          const std::string described = at + " cell '" + cell + "' modes " + std::to_string(mb.modes);
          const bool isIntra = cell[0] == 'i' || cell[0] == 'I' || cell[0] == 'A';
          if (isIntra != ((mb.modes & mpeg2_records::kMpeg2MbIntra) != 0)) intra.Add(described);
          const bool isSkip = cell[0] == 'S';
          if (isSkip != ((mb.modes & mpeg2_records::kMpeg2MbSkipped) != 0)) skip.Add(described);
          if (!isIntra && !isSkip) {
            // A P macroblock without motion predicts from zero: forward.
            const bool forward =
                (mb.modes & mpeg2_records::kMpeg2MbForward) || w.coded->params.picture_coding_type == 2;
            const bool backward = mb.modes & mpeg2_records::kMpeg2MbBackward;
            // '?' is reached only outside P pictures, when the walk found neither direction; it is
            // none of the three direction letters.
            const char expected = forward && backward ? 'X' : forward ? '>' : backward ? '<' : '?';
            if (cell[0] != expected) direction.Add(described);
          }
          // Field prediction and dual prime of a frame picture.
          const int type = (mb.modes & mpeg2_records::kMpeg2MbMotionTypeMask) >> 8;
          // Intra macroblocks are expected to have no '=' whatever their motion type bits hold.
          const bool isField = !isIntra && (type == 1 || type == 3);
          if (isField != (cell[2] == '=')) field.Add(described);
        }
        // Vectors: exported for every macroblock with a direction.
        if (!o.hasVectors || (mb.modes & mpeg2_records::kMpeg2MbIntra)) continue;
        const auto found = exported.find({column, row});
        std::ostringstream got, want;
        const int motionType = (mb.modes & mpeg2_records::kMpeg2MbMotionTypeMask) >> 8;
        // Only field prediction prints two vectors per direction, top then bottom. Dual prime,
        // type 3, prints just the one held in the top slot, unscaled.
        const bool pairs = motionType == 1;
        for (int s = 0; s < 2; ++s) {
          const int flag = s == 0 ? mpeg2_records::kMpeg2MbForward : mpeg2_records::kMpeg2MbBackward;
          if (!(mb.modes & flag)) {
            // libavcodec gives a P macroblock without motion a zero forward vector.
            if (s == 0 && w.coded->params.picture_coding_type == 2) got << " F(0,0)";
            continue;
          }
          const int32_t* top = s == 0 ? mb.forward : mb.backward;
          const int32_t* bottom = s == 0 ? mb.forward_bottom : mb.backward_bottom;
          // Field vectors are exported in frame lines; a skipped macroblock
          // repeating field prediction has them exported once more doubled
          // (libavcodec keeps the frame-unit prediction for it).
          const int scale = pairs ? (mb.modes & mpeg2_records::kMpeg2MbSkipped ? 4 : 2) : 1;
          // Only the vertical part is scaled: a field vector of (5, 3) prints as (5, 6), or as (5,
          // 12) in a skipped macroblock.
          got << (s ? " B" : " F") << "(" << top[0] << "," << scale * top[1] << ")";
          if (pairs) got << (s ? " B" : " F") << "(" << bottom[0] << "," << scale * bottom[1] << ")";
        }
        // With no exported entry want stays empty, so a walked vector that libavcodec lacks still
        // shows up as a mismatch.
        if (found != exported.end()) {
          std::vector<AVMotionVector> list = found->second;
          // Puts the entries in the order got was written: forward, whose source is negative,
          // before backward, and within a direction the upper destination, the top field's vector,
          // first.
          std::stable_sort(list.begin(), list.end(), [](const AVMotionVector& a, const AVMotionVector& b) {
            return a.source != b.source ? a.source < b.source : a.dst_y < b.dst_y;
          });
          // motion_x / motion_scale is in whole samples, and doubling gives the walker's half
          // samples. Multiplying before dividing keeps the half: 3 at scale 2 is one and a half
          // samples and prints as 3.
          for (const AVMotionVector& v : list)
            want << (v.source < 0 ? " F" : " B") << "(" << v.motion_x * 2 / v.motion_scale << ","
                 << v.motion_y * 2 / v.motion_scale << ")";
        }
        // Comparing the text checks the number, order, direction and values of the vectors at
        // once; two empty strings agree.
        if (got.str() != want.str())
          vectors.Add(at + " modes " + std::to_string(mb.modes) + ":" + got.str() + " vs" + want.str());
      }
    }
  }
  EXPECT_EQ(qp.count, 0) << qp.first;
  EXPECT_EQ(intra.count, 0) << intra.first;
  EXPECT_EQ(skip.count, 0) << skip.first;
  EXPECT_EQ(direction.count, 0) << direction.first;
  EXPECT_EQ(field.count, 0) << field.first;
  EXPECT_EQ(vectors.count, 0) << vectors.first;
  // Guards against a run where the oracle gave no cells or vectors, which would leave the type
  // checks with nothing to compare and let them pass.
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg2WalkerOracle,
                         ::testing::Values("ves_mpeg1.m1v", "ves_mpeg2.m2v", "ves_mpeg2_422.m2v",
                                           "ves_mpeg2_cbr_vbv.m2v", "ves_mpeg2_closed_gop.m2v",
                                           "ves_mpeg2_interlaced.m2v", "ves_mpeg2_matrices.m2v",
                                           "ves_mpeg2_vbr_q5.m2v", "ves_mpeg2_table_one.m2v", "ves_mpeg1_escapes.m1v"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
