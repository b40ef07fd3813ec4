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

// A picture's exported vectors by list and 4x4 block, in quarter samples.
class VectorGrid {
 public:
  VectorGrid(const test_support::LavcPicture& o, int widthMbs, int heightMbs) : w4_(4 * widthMbs), h4_(4 * heightMbs) {
    for (auto& list : blocks_) list.assign(static_cast<size_t>(w4_ * h4_), {});
    for (const AVMotionVector& v : o.vectors) {
      if (v.motion_scale <= 0) continue;
      const int list = v.source < 0 ? 0 : 1;
      const int x0 = v.dst_x - v.w / 2, y0 = v.dst_y - v.h / 2;
      for (int y = y0; y < y0 + v.h; y += 4)
        for (int x = x0; x < x0 + v.w; x += 4)
          if (x >= 0 && y >= 0 && x / 4 < w4_ && y / 4 < h4_)
            blocks_[list][static_cast<size_t>((y / 4) * w4_ + x / 4)] = {
                true, v.motion_x * 4 / v.motion_scale, v.motion_y * 4 / v.motion_scale};
    }
  }
  struct Block {
    bool exported = false;
    int x = 0, y = 0;
  };
  Block At(int list, int x4, int y4) const { return blocks_[list][static_cast<size_t>(y4 * w4_ + x4)]; }

 private:
  int w4_, h4_;
  std::vector<Block> blocks_[2];
};

int Median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Direct blocks: their derived indices against what libavcodec predicted
// with. B_Skip and B_Direct_16x16 export exactly the lists whose index is
// not negative (temporal direct: both); in frames, a spatial direct block's
// vector of a list is the neighbours' prediction for the derived index
// (the one neighbour with that index, else the median), or zero where the
// co-located block forces it (index 0 only). A wrong index picks another
// predictor.
TEST_P(H264WalkerOracle, DirectBlocksPredictWithTheDerivedReferenceIndices) {
  const std::string name = GetParam();
  const std::vector<uint8_t> stream = test_support::ReadTestData(name);
  const std::vector<WalkedPicture> walked = WalkStream(stream);
  const std::vector<const WalkedPicture*> display = DisplayOrder(walked);
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(name), test_support::LavcOptions{});
  ASSERT_EQ(oracle.size(), display.size());
  Mismatches lists, predictors, unknown;
  for (size_t i = 0; i < oracle.size(); ++i) {
    const WalkedPicture& w = *display[i];
    if (!oracle[i].hasVectors) continue;
    const VectorGrid grid(oracle[i], w.width_mbs, w.height_mbs);
    const bool frame = !w.mbaff && !w.field;
    // The slice of a macroblock of a frame or field (in MBAFF, of its pair).
    auto sliceOf = [&](int column, int row) -> const WalkedSlice* {
      const int addr = w.mbaff ? 2 * ((row / 2) * w.width_mbs + column) : row * w.width_mbs + column;
      const WalkedSlice* found = nullptr;
      for (const WalkedSlice& s : w.slices)
        if (s.first_mb <= addr) found = &s;
      return found;
    };
    for (int row = 0; row < w.height_mbs; ++row)
      for (int column = 0; column < w.width_mbs; ++column) {
        const AvcMbInfo& mb = w.mbs[static_cast<size_t>(row) * w.width_mbs + column];
        const WalkedSlice* slice = sliceOf(column, row);
        const std::string at = Where(i, column, row, mb, "");
        int firstDirect = -1;
        for (int b = 3; b >= 0; --b)
          if (mb.pred_direction[b] == kPredDirect && !(mb.flags & avc_records::kAvcMbIntra)) firstDirect = b;
        if (firstDirect < 0 || !slice) continue;
        // Temporal indices with several list-0 references are derived in
        // frames, in MBAFF frames for frame macroblocks only (where the
        // co-located pair is frame-coded too).
        const bool knowable = slice->direct_spatial || slice->num_ref_idx_l0 == 1 || frame;
        const bool mayBeKnown = knowable || (w.mbaff && !(mb.flags & avc_records::kAvcMbField));
        const bool isUnknown = (mb.flags & avc_records::kAvcMbRefIdxUnknown) != 0;
        if (knowable && isUnknown) unknown.Add(at + ": indices not derived");
        if (!mayBeKnown && !isUnknown) unknown.Add(at + ": temporal indices claimed known");
        if (!knowable) continue;
        const int raster = 8 * (firstDirect / 2) + 2 * (firstDirect % 2);
        const int refs[2] = {mb.mv[raster].ref_idx, mb.mv[16 + raster].ref_idx};
        const bool wholeDirect = mb.kind == kRecordDirect16x16 || mb.kind == kRecordSkip;
        if (wholeDirect) {
          int exported = 0;
          for (int list = 0; list < 2; ++list)
            for (int b = 0; b < 16; ++b)
              if (grid.At(list, 4 * column + b % 4, 4 * row + b / 4).exported) exported |= 1 << list;
          const int derived = (refs[0] >= 0 ? 1 : 0) | (refs[1] >= 0 ? 2 : 0);
          if (exported != derived)
            lists.Add(at + ": lists of the indices " + std::to_string(derived) + ", exported " + std::to_string(exported));
        }
        if (!frame || !slice->direct_spatial) continue;
        for (int list = 0; list < 2; ++list) {
          if (refs[list] < 0) continue;
          // refIdxLXN and mvLXN of the neighbour covering 4x4 block (x4, y4)
          // of macroblock (c, r).
          struct Neighbour {
            bool available = false;
            int ref = -1, x = 0, y = 0;
          };
          bool complete = true;
          auto neighbour = [&](int c, int r, int x4, int y4) {
            Neighbour n;
            if (c < 0 || r < 0 || c >= w.width_mbs || sliceOf(c, r) != slice) return n;
            const AvcMbInfo& m = w.mbs[static_cast<size_t>(r) * w.width_mbs + c];
            n.available = true;
            if (m.flags & avc_records::kAvcMbIntra) return n;
            n.ref = m.mv[16 * list + 4 * y4 + x4].ref_idx;
            if (n.ref < 0) return n;
            const VectorGrid::Block v = grid.At(list, 4 * c + x4, 4 * r + y4);
            complete &= v.exported;
            n.x = v.x, n.y = v.y;
            return n;
          };
          const Neighbour a = neighbour(column - 1, row, 3, 0);
          Neighbour b = neighbour(column, row - 1, 0, 3);
          Neighbour c = neighbour(column + 1, row - 1, 0, 3);
          if (!c.available) c = neighbour(column - 1, row - 1, 3, 3);
          if (!b.available && !c.available && a.available) b = c = a;
          if (!complete) continue;
          const int matches = (a.ref == refs[list]) + (b.ref == refs[list]) + (c.ref == refs[list]);
          int px, py;
          if (matches == 1) {
            const Neighbour& n = a.ref == refs[list] ? a : b.ref == refs[list] ? b : c;
            px = n.x, py = n.y;
          } else {
            px = Median(a.x, b.x, c.x), py = Median(a.y, b.y, c.y);
          }
          for (int b8 = 0; b8 < 4; ++b8) {
            if (mb.pred_direction[b8] != kPredDirect) continue;
            for (int k = 0; k < 4; ++k) {
              const int x4 = 2 * (b8 % 2) + k % 2, y4 = 2 * (b8 / 2) + k / 2;
              const VectorGrid::Block v = grid.At(list, 4 * column + x4, 4 * row + y4);
              if (!v.exported) {
                predictors.Add(at + ": no vector exported for list " + std::to_string(list));
                continue;
              }
              const bool colZero = refs[list] == 0 && v.x == 0 && v.y == 0;
              if (!colZero && (v.x != px || v.y != py))
                predictors.Add(at + ": list " + std::to_string(list) + " index " + std::to_string(refs[list]) +
                               " predicts " + std::to_string(px) + "," + std::to_string(py) + ", exported " +
                               std::to_string(v.x) + "," + std::to_string(v.y));
            }
          }
        }
      }
  }
  EXPECT_EQ(unknown.count, 0) << unknown.first;
  EXPECT_EQ(lists.count, 0) << lists.first;
  EXPECT_EQ(predictors.count, 0) << predictors.first;
}

int Clip3(int lo, int hi, int v) { return std::min(hi, std::max(lo, v)); }

// Temporal direct blocks of frames: libavcodec's exported vectors are the
// co-located block's vector mvCol scaled by the distances of the current
// picture and the picture at RefPicList1[0] from the one the walker's
// refIdxL0 names (mvL0 = (DistScaleFactor * mvCol + 128) >> 8, mvL1 = mvL0 -
// mvCol); an index naming another picture scales by another distance. A
// co-located intra block gives index 0 and zero vectors. In MBAFF frames the
// frame macroblocks over frame-coded pairs are derived and checked alike.
TEST(H264WalkerTemporalDirect, ExportedVectorsAreTheCoLocatedVectorScaledForTheDerivedIndex) {
  struct Case {
    const char* file;
    bool severalReferences;  // the stream has direct blocks naming list-0 entries past 0
  };
  for (const Case& k : {Case{"es_h264_direct_temporal.264", false}, Case{"es_h264_direct_temporal_ref3.264", true},
                        Case{"es_h264_direct_temporal_mbaff.264", true}}) {
    SCOPED_TRACE(k.file);
    const std::vector<WalkedPicture> walked = WalkStream(test_support::ReadTestData(k.file));
    const std::vector<const WalkedPicture*> display = DisplayOrder(walked);
    const std::vector<test_support::LavcPicture> oracle =
        test_support::LavcOracleOfFile(test_support::TestDataPath(k.file), test_support::LavcOptions{});
    ASSERT_EQ(oracle.size(), display.size());
    std::map<int32_t, size_t> displayOf;  // picture identity -> display index
    for (size_t i = 0; i < display.size(); ++i) displayOf[display[i]->id] = i;
    Mismatches vectors, intraCol;
    int checked = 0, pastFirst = 0;
    for (size_t i = 0; i < display.size(); ++i) {
      const WalkedPicture& w = *display[i];
      if (w.field || !oracle[i].hasVectors) continue;
      const VectorGrid grid(oracle[i], w.width_mbs, w.height_mbs);
      for (int row = 0; row < w.height_mbs; ++row)
        for (int column = 0; column < w.width_mbs; ++column) {
          const AvcMbInfo& mb = w.mbs[static_cast<size_t>(row) * w.width_mbs + column];
          const int addr = w.mbaff ? 2 * ((row / 2) * w.width_mbs + column) + row % 2 : row * w.width_mbs + column;
          // In MBAFF frames only frame macroblocks over frame-coded pairs are derived.
          if (w.mbaff && (mb.flags & (avc_records::kAvcMbField | avc_records::kAvcMbRefIdxUnknown))) continue;
          const WalkedSlice* slice = nullptr;
          for (const WalkedSlice& s : w.slices)
            if (s.first_mb <= addr) slice = &s;
          if (!slice || slice->direct_spatial || slice->slice_type % 5 != 1 || (mb.flags & avc_records::kAvcMbIntra))
            continue;
          ASSERT_FALSE(slice->ref_lists[1].empty()) << "picture " << i << ": lists not known";
          const auto colAt = displayOf.find(slice->ref_lists[1][0]);
          ASSERT_NE(colAt, displayOf.end());
          const WalkedPicture& col = *display[colAt->second];
          const VectorGrid colGrid(oracle[colAt->second], col.width_mbs, col.height_mbs);
          const AvcMbInfo& colMb = col.mbs[static_cast<size_t>(row) * w.width_mbs + column];
          bool direct = false;
          for (uint8_t d : mb.pred_direction) direct |= d == kPredDirect;
          if (w.mbaff && (colMb.flags & avc_records::kAvcMbField)) {
            // Not derived over a field-coded pair: known only with one reference.
            if (direct && slice->num_ref_idx_l0 > 1) {
              vectors.Add(Where(i, column, row, mb, "") + ": derived over a field-coded co-located pair");
            }
            continue;
          }
          for (int b8 = 0; b8 < 4; ++b8) {
            if (mb.pred_direction[b8] != kPredDirect) continue;
            const int raster = 8 * (b8 / 2) + 2 * (b8 % 2);
            const int ref0 = mb.mv[raster].ref_idx;
            const std::string at = Where(i, column, row, mb, "") + " block " + std::to_string(b8);
            if (colMb.flags & avc_records::kAvcMbIntra) {
              if (ref0 != 0) intraCol.Add(at + ": index " + std::to_string(ref0) + " after an intra co-located block");
              continue;
            }
            ASSERT_GE(ref0, 0) << at;
            ASSERT_LT(static_cast<size_t>(ref0), slice->ref_lists[0].size()) << at;
            const auto pic0 = displayOf.find(slice->ref_lists[0][static_cast<size_t>(ref0)]);
            ASSERT_NE(pic0, displayOf.end()) << at;
            const int tb = Clip3(-128, 127, static_cast<int>(w.poc - display[pic0->second]->poc));
            const int td = Clip3(-128, 127, static_cast<int>(col.poc - display[pic0->second]->poc));
            if (td == 0) continue;
            const int tx = (16384 + std::abs(td / 2)) / td;
            const int scale = Clip3(-1024, 1023, (tb * tx + 32) >> 6);
            for (int k4 = 0; k4 < 4; ++k4) {
              const int x4 = 2 * (b8 % 2) + k4 % 2, y4 = 2 * (b8 / 2) + k4 / 2;
              // With direct_8x8_inference the corner block of the 8x8 block carries mvCol.
              const int cx = w.direct_8x8_inference ? 3 * (b8 % 2) : x4;
              const int cy = w.direct_8x8_inference ? 3 * (b8 / 2) : y4;
              VectorGrid::Block mvCol = colGrid.At(0, 4 * column + cx, 4 * row + cy);
              if (!mvCol.exported) mvCol = colGrid.At(1, 4 * column + cx, 4 * row + cy);
              if (!mvCol.exported || (mvCol.x == 0 && mvCol.y == 0)) continue;
              const VectorGrid::Block l0 = grid.At(0, 4 * column + x4, 4 * row + y4);
              const VectorGrid::Block l1 = grid.At(1, 4 * column + x4, 4 * row + y4);
              const int ex = (scale * mvCol.x + 128) >> 8, ey = (scale * mvCol.y + 128) >> 8;
              ++checked;
              pastFirst += ref0 > 0;
              if (!l0.exported || !l1.exported || l0.x != ex || l0.y != ey || l1.x != ex - mvCol.x ||
                  l1.y != ey - mvCol.y)
                vectors.Add(at + ": index " + std::to_string(ref0) + " gives " + std::to_string(ex) + "," +
                            std::to_string(ey) + ", exported " + std::to_string(l0.x) + "," + std::to_string(l0.y));
            }
          }
        }
    }
    EXPECT_EQ(vectors.count, 0) << vectors.first;
    EXPECT_EQ(intraCol.count, 0) << intraCol.first;
    EXPECT_GT(checked, 0);
    EXPECT_EQ(pastFirst > 0, k.severalReferences) << pastFirst << " of " << checked << " blocks past index 0";
  }
}

INSTANTIATE_TEST_SUITE_P(CavlcStreams, H264WalkerOracle,
                         ::testing::Values("es_h264_cavlc_baseline.264", "es_h264_cavlc_id3.264",
                                           "es_h264_cavlc_422.264", "es_h264_cavlc_mbaff.264",
                                           "es_h264_cavlc_pcm.264", "es_h264_cavlc_444.264",
                                           "es_h264_direct_temporal_mbaff.264", "es_h264_cavlc_high10_pcm.264"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

INSTANTIATE_TEST_SUITE_P(CabacStreams, H264WalkerOracle,
                         ::testing::Values("es_h264.264", "es_h264_pyramid.264", "es_h264_slices8.264",
                                           "es_h264_high422.264", "es_h264_444.264", "es_h264_interlaced.264",
                                           "es_h264_open_gop.264", "es_h264_poc2.264", "es_h264_cabac_mbaff.264",
                                           "es_h264_cabac_pcm.264", "es_h264_cabac_idc2.264",
                                           "es_h264_cabac_idc1.264", "es_h264_cabac_idc1_8x8.264",
                                           "es_h264_cabac_idc1_8x8_qp12.264", "es_h264_cabac_idc1_mbaff.264",
                                           "es_h264_cabac_idc1_mbaff_qp8.264", "es_h264_cabac_mbaff_i16x16.264",
                                           "es_h264_cabac_444_mbaff_idc1.264", "es_h264_direct_temporal.264",
                                           "es_h264_direct_temporal_ref3.264", "es_h264_high10.264"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace
