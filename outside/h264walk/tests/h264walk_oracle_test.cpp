// The walker against libavcodec on the committed H.264 streams: every
// macroblock's kind, partition, direction and field flag against its
// mb_type debug cells, its QP against the exported encoding parameters,
// its partition shapes and lists against the exported vectors, and every
// slice walked to its last bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_mb_types.h"
#include "outside/h264walk/h264walk_record.h"
#include "outside/h264walk/tests/h264_walked_stream.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using avc_records::AvcMbInfo;
using namespace h264walk;
using namespace h264walk_test;

struct Mismatches {
  int count = 0;
  std::string first;
  void Add(const std::string& what) {
    if (count++ < 5) first += "  " + what + "\n";
  }
};

std::string Where(size_t picture, int column, int row, const AvcMbInfo& mb, const std::string& cell) {
  std::ostringstream s;
  s << "picture " << picture << " mb " << column << "," << row << " cell '" << cell << "' kind " << mb.kind
    << " mb_type " << mb.mb_type << " flags " << std::hex << mb.flags;
  return s.str();
}

// The cell libavcodec prints for a macroblock, as far as the record tells it
// ('?' where only the decoder's derivation knows: direct partitions).
std::string ExpectedCell(const AvcMbInfo& mb) {
  std::string cell = "   ";
  const bool bSlice = (mb.flags & avc_records::kAvcMbSliceTypeMask) == 0x300;
  const bool direct = mb.kind == kRecordDirect16x16 || (mb.kind == kRecordSkip && bSlice);
  switch (mb.kind) {
    case kRecordPcm: cell[0] = 'P'; break;
    case kRecordIntraNxN: cell[0] = 'i'; break;
    case kRecordIntra16x16: cell[0] = 'I'; break;
    case kRecordSkip: cell[0] = bSlice ? 'd' : 'S'; break;
    case kRecordDirect16x16: cell[0] = 'D'; break;
    default: {
      bool l0 = false, l1 = false, directSub = false;
      for (uint8_t d : mb.pred_direction) {
        if (d == kPredDirect) directSub = true;
        else l0 |= (d & kPredL0) != 0, l1 |= (d & kPredL1) != 0;
      }
      // libavcodec marks B_8x8 as using both lists, whatever its sub-macroblocks use.
      if (bSlice && mb.partition_mode == 3) l0 = l1 = true;
      cell[0] = directSub ? '?' : !l1 ? '>' : !l0 ? '<' : 'X';
    }
  }
  if (mb.flags & avc_records::kAvcMbIntra) cell[1] = ' ';
  else if (direct) cell[1] = '?';
  else cell[1] = " -|+"[mb.partition_mode & 3];
  cell[2] = (mb.flags & avc_records::kAvcMbField) ? '=' : ' ';
  return cell;
}

// The record of macroblock address addr (MBAFF: pairs in raster order).
size_t RecordIndex(const WalkedPicture& p, int addr) {
  if (!p.mbaff) return static_cast<size_t>(addr);
  const int pair = addr / 2;
  return static_cast<size_t>((pair / p.width_mbs) * 2 + addr % 2) * p.width_mbs + static_cast<size_t>(pair % p.width_mbs);
}

class H264WalkerOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(H264WalkerOracle, AgreesWithLibavcodecOnEveryMacroblock) {
  const std::string name = GetParam();
  const std::vector<uint8_t> stream = test_support::ReadTestData(name);
  const std::vector<WalkedPicture> walked = WalkStream(stream);
  ASSERT_FALSE(walked.empty());
  for (size_t i = 0; i < walked.size(); ++i) {
    const WalkedPicture& p = walked[i];
    EXPECT_EQ(p.stats.errors, 0) << "coded picture " << i;
    EXPECT_EQ(p.stats.unsupported, 0) << "coded picture " << i;
    EXPECT_EQ(p.stats.macroblocks, p.width_mbs * p.height_mbs) << "coded picture " << i;
  }
  // Bit counts: each macroblock's parts within its size, and the sizes of a
  // picture summing to its slices' data, less at most the skip runs that
  // end them (CAVLC: exact positions; CABAC counts what its engine read,
  // and the skip flags of a run that ends a slice, under a bit each as a
  // run of likely bins, belong to no macroblock).
  std::vector<uint8_t> rbsp;
  for (size_t i = 0; i < walked.size(); ++i) {
    const WalkedPicture& p = walked[i];
    int64_t sizes = 0, data = 0, endingSkips = 0;
    for (const AvcMbInfo& mb : p.mbs) {
      sizes += mb.size_bits;
      EXPECT_LE(mb.mv_bits + mb.coefficient_bits + mb.intra_pred_bits, mb.size_bits) << "coded picture " << i;
    }
    for (size_t k = 0; k < p.slices.size(); ++k) {
      const WalkedSlice& s = p.slices[k];
      h264walk::RbspOf(stream.data() + s.nal + 1, s.size - 1, rbsp);
      while (!rbsp.empty() && rbsp.back() == 0) rbsp.pop_back();
      ASSERT_FALSE(rbsp.empty());
      data += static_cast<int64_t>(rbsp.size()) * 8 - __builtin_ctz(rbsp.back()) - 1 - static_cast<int64_t>(s.data_bit);
      const int end = k + 1 < p.slices.size() ? p.slices[k + 1].first_mb : p.width_mbs * p.height_mbs;
      for (int addr = end - 1; addr >= s.first_mb && p.mbs[RecordIndex(p, addr)].kind == kRecordSkip; --addr)
        ++endingSkips;
    }
    const int64_t slack = 32 * static_cast<int64_t>(p.slices.size());
    if (name.find("cavlc") != std::string::npos) {
      EXPECT_LE(sizes, data) << "coded picture " << i;
      EXPECT_GE(sizes, data - slack) << "coded picture " << i;
    } else {
      EXPECT_LE(sizes, data + slack) << "coded picture " << i;
      EXPECT_GE(sizes, data - slack - endingSkips) << "coded picture " << i;
    }
  }

  const std::vector<const WalkedPicture*> display = DisplayOrder(walked);
  test_support::LavcOptions options;
  options.macroblockCells = true;
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(name), options);
  ASSERT_EQ(oracle.size(), display.size());

  Mismatches cells, qp, shapes, directions;
  for (size_t i = 0; i < oracle.size(); ++i) {
    const test_support::LavcPicture& o = oracle[i];
    const WalkedPicture& w = *display[i];
    std::map<std::pair<int, int>, std::vector<AVMotionVector>> exported;
    for (const AVMotionVector& v : o.vectors)
      exported[{(v.dst_x - v.w / 2) / 16, (v.dst_y - v.h / 2) / 16}].push_back(v);
    for (int row = 0; row < w.height_mbs; ++row)
      for (int column = 0; column < w.width_mbs; ++column) {
        const AvcMbInfo& mb = w.mbs[static_cast<size_t>(row) * w.width_mbs + column];
        const std::string cell = o.CellAt(column, row);
        const std::string at = Where(i, column, row, mb, cell);
        if (cell.size() == 3) {
          const std::string expected = ExpectedCell(mb);
          for (int k = 0; k < 3; ++k)
            if (expected[k] != '?' && expected[k] != cell[k]) {
              cells.Add(at + " expected '" + expected + "'");
              break;
            }
        }
        if (o.hasQp) {
          const int expected = o.QpAt(16 * column + 8, 16 * row + 8);
          if (mb.qp != expected) qp.Add(at + ": qp " + std::to_string(mb.qp) + ", oracle " + std::to_string(expected));
        }
        const bool bSlice = (mb.flags & avc_records::kAvcMbSliceTypeMask) == 0x300;
        const bool direct = mb.kind == kRecordDirect16x16 || (mb.kind == kRecordSkip && bSlice);
        if ((mb.flags & avc_records::kAvcMbIntra) || direct || !o.hasVectors) continue;
        // The exported vectors' shapes and lists, 8x8 block by block.
        uint8_t lists[4] = {};
        int shape = 0;
        const auto found = exported.find({column, row});
        if (found == exported.end()) {
          shapes.Add(at + ": no vectors exported");
          continue;
        }
        for (const AVMotionVector& v : found->second) {
          shape = std::max(shape, v.w >= 16 && v.h >= 16 ? 0 : v.w >= 16 ? 1 : v.h >= 16 ? 2 : 3);
          const int x0 = (v.dst_x - v.w / 2) % 16, y0 = (v.dst_y - v.h / 2) % 16;
          for (int y = y0; y < y0 + v.h; y += 8)
            for (int x = x0; x < x0 + v.w; x += 8)
              lists[(y / 8) * 2 + x / 8] |= static_cast<uint8_t>(v.source < 0 ? kPredL0 : kPredL1);
        }
        if (shape != mb.partition_mode)
          shapes.Add(at + ": partition " + std::to_string(mb.partition_mode) + ", vectors " + std::to_string(shape));
        // libavcodec exports every partition for each list the macroblock
        // uses: compare the lists of the whole macroblock.
        uint8_t ours = 0, theirs = 0;
        bool directSub = false;
        for (int b = 0; b < 4; ++b) {
          directSub |= mb.pred_direction[b] == kPredDirect;
          ours |= mb.pred_direction[b] & kPredBi;
          theirs |= lists[b];
        }
        if (bSlice && mb.partition_mode == 3) ours = kPredBi;  // as libavcodec marks B_8x8
        if (!directSub && ours != theirs)
          directions.Add(at + ": lists " + std::to_string(ours) + ", vectors " + std::to_string(theirs));
      }
  }
  EXPECT_EQ(cells.count, 0) << cells.first;
  EXPECT_EQ(qp.count, 0) << qp.first;
  EXPECT_EQ(shapes.count, 0) << shapes.first;
  EXPECT_EQ(directions.count, 0) << directions.first;
}

INSTANTIATE_TEST_SUITE_P(CavlcStreams, H264WalkerOracle,
                         ::testing::Values("es_h264_cavlc_baseline.264", "es_h264_cavlc_id3.264",
                                           "es_h264_cavlc_422.264", "es_h264_cavlc_mbaff.264",
                                           "es_h264_cavlc_pcm.264", "es_h264_cavlc_444.264"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

INSTANTIATE_TEST_SUITE_P(CabacStreams, H264WalkerOracle,
                         ::testing::Values("es_h264.264", "es_h264_pyramid.264", "es_h264_slices8.264",
                                           "es_h264_high422.264", "es_h264_444.264", "es_h264_interlaced.264",
                                           "es_h264_open_gop.264", "es_h264_poc2.264", "es_h264_cabac_mbaff.264",
                                           "es_h264_cabac_pcm.264", "es_h264_cabac_idc2.264",
                                           "es_h264_cabac_idc1.264", "es_h264_cabac_idc1_8x8.264",
                                           "es_h264_cabac_idc1_8x8_qp12.264", "es_h264_cabac_idc1_mbaff.264",
                                           "es_h264_cabac_idc1_mbaff_qp8.264", "es_h264_cabac_mbaff_i16x16.264",
                                           "es_h264_cabac_444_mbaff_idc1.264"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
