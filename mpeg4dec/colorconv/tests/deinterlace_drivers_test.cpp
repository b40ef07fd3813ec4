// The deinterlacing and chroma-interpolating drivers: which source rows
// each destination row gets, in which order, and which rows stay untouched,
// through a recording kernel table.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/drivers.h"
#include "mpeg4dec/colorconv/tests/fake_kernels.h"
#include "mpeg4dec/colorconv/tests/row_numbered_planes.h"

namespace {

using colorconv_test::KernelCall;
using colorconv_test::KernelKind;
using colorconv_test::RecordedCalls;
using colorconv_test::RecordingKernels;

// kRows exceeds the tallest height tested, 20, so a driver that runs a few rows past its picture
// still lands inside the buffers and is seen as an unexpected row.
constexpr int kStride = 16, kRows = 24;

// Turns row pointers back into row numbers, in tap order: base and base + 32 give "0,2". The
// division drops any offset within the row.
std::string RowList(const std::vector<const uint8_t*>& rows, const uint8_t* base) {
  std::string s;
  for (const uint8_t* r : rows) s += (s.empty() ? "" : ",") + std::to_string((r - base) / kStride);
  return s;
}

// Tables are told apart by address, not content. Chroma6WeightsFrame serves both rows of a pair
// because the tap order is mirrored: in chroma_upsample_h12, row 6 reads chroma 0 up to 5, while
// row 3 reads from 4 down to 0. The interlaced walk pairs A and B the same way, row 0 upwards and
// row 3 downwards with A, row 2 upwards and row 1 downwards with B.
std::string WeightsName(const Chroma6Weights* w) {
  if (w == &Chroma6WeightsFrame) return "F";
  if (w == &Chroma6WeightsFieldA) return "A";
  if (w == &Chroma6WeightsFieldB) return "B";
  return "?";
}

struct Walk {
  std::vector<int> order;              // destination rows in call order
  std::map<int, std::string> calls;    // per destination row: "y<luma rows> c<chroma rows>" or six-tap "c<rows> <table>"
};

// Runs a packed driver over planes of kRows rows; every call is described
// by its source rows, the U and V rows of a call must agree, and a six-tap
// row must take the luma row of its own destination row.
Walk WalkOf(RowDriver driver, int height, int keptField = 0) {
  static const ColorConvKernels fakes = RecordingKernels();
  // The chroma planes are as large as the luma plane, so the 4:2:2 drivers, which read one chroma
  // row per luma row, fit as well.
  std::vector<uint8_t> y(kStride * kRows), u(y.size()), v(y.size()), dst(y.size());
  ColorConvertJob job;
  job.srcY = y.data(), job.srcU = u.data(), job.srcV = v.data(), job.dst = dst.data();
  job.width = 16, job.height = height, job.keptField = keptField;
  // One stride for all planes lets a single divisor turn any pointer into its row.
  job.srcYStride = job.srcUStride = job.srcVStride = job.dstStride = kStride;
  DriverKernels k;
  k.yuvRow = fakes.yuvRow[0][4];
  k.yuvRowAvg2 = fakes.yuvRowAvg2[0][4];
  k.yuvRowInterp4 = fakes.yuvRowInterp4[0][4];
  k.yuvRowChroma6 = fakes.yuvRowChroma6[0][4];
  // The call list is shared between tests; without this, calls left by an earlier walk would be
  // measured against this walk's buffers.
  RecordedCalls().clear();
  driver(job, k);
  Walk w;
  for (const KernelCall& c : RecordedCalls()) {
    const int d = static_cast<int>((c.dst - dst.data()) / kStride);
    w.order.push_back(d);
    std::string text;
    switch (c.kind) {
      case KernelKind::Row:
        // Byte offsets are compared here, so U and V must agree in column as well as in row.
        EXPECT_EQ(c.u - u.data(), c.v - v.data());
        text = "y" + std::to_string((c.a - y.data()) / kStride) + " c" + std::to_string((c.u - u.data()) / kStride);
        break;
      case KernelKind::RowAvg2:
      case KernelKind::RowInterp4:
        EXPECT_EQ(RowList(c.us, u.data()), RowList(c.vs, v.data()));
        text = "y" + RowList(c.ys, y.data()) + " c" + RowList(c.us, u.data());
        break;
      case KernelKind::RowChroma6:
        EXPECT_EQ(RowList(c.us, u.data()), RowList(c.vs, v.data()));
        // The luma row is checked here and left out of the text, which for a six-tap row names
        // just the chroma rows and the weights.
        EXPECT_EQ((c.a - y.data()) / kStride, d);
        text = "c" + RowList(c.us, u.data()) + " " + WeightsName(c.weights);
        break;
      default: ADD_FAILURE() << "plane kernel called by a packed driver";
    }
    // A second call for the same row replaces the first in the map, but the row still appears
    // twice in `order`.
    w.calls[d] = text;
  }
  return w;
}

// `end` is excluded: Range(0, 12) is rows 0 to 11.
std::vector<int> Range(int first, int end) {
  std::vector<int> r;
  for (int i = first; i < end; ++i) r.push_back(i);
  return r;
}

// `order` is compared whole, so a missing, extra or repeated row fails even when `calls` does not
// list it.
struct WalkCase {
  const char* name;
  RowDriver driver;
  int height, keptField;
  std::vector<int> order;
  std::map<int, std::string> calls;  // the rows to check; others only by order
};

// The 4:2:0 vertical filter averages each row with the one above, and chroma follows the
// interlaced layout: in a group of four, rows 0 and 2 use the first chroma row, rows 1 and 3 the
// second. Row 2 therefore averages chroma rows 1 and 0, and row 4 chroma rows 1 and 2. Whole
// groups are needed, so height 14 ends at row 12. When the bottom field is kept, from row 4 on
// each kept row is converted before the interpolated row above it, which gives 5, 4, 7, 6.
const WalkCase kWalkCases[] = {
    {"vertical_filter_h8", Rows420VerticalFilter, 8, 0, Range(0, 8),
     {{0, "y0 c0"}, {1, "y0,1 c0,1"}, {2, "y1,2 c1,0"}, {3, "y2,3 c0,1"}, {4, "y3,4 c1,2"}, {5, "y4,5 c2,3"},
      {6, "y5,6 c3,2"}, {7, "y6,7 c2,3"}}},
    {"vertical_filter_h14_leaves_rows_12_and_13", Rows420VerticalFilter, 14, 0, Range(0, 12),
     {{0, "y0 c0"}, {8, "y7,8 c3,4"}, {11, "y10,11 c4,5"}}},
    {"vertical_filter_h4_one_group", Rows420VerticalFilter, 4, 0, Range(0, 4), {{3, "y2,3 c0,1"}}},
    {"vertical_filter_h3_converts_progressively", Rows420VerticalFilter, 3, 0, Range(0, 2),
     {{0, "y0 c0"}, {1, "y1 c0"}}},
    {"vertical_filter_422_h9_every_row", Rows422VerticalFilter, 9, 0, Range(0, 9),
     {{0, "y0 c0"}, {1, "y0,1 c0,1"}, {5, "y4,5 c4,5"}, {8, "y7,8 c7,8"}}},
    {"vertical_filter_422_h1", Rows422VerticalFilter, 1, 0, {0}, {{0, "y0 c0"}}},
    {"field_interpolation_top_h16", Rows420FieldInterpolation, 16, 0, Range(0, 16),
     {{0, "y0 c0"}, {1, "y0,0,2,2 c0,0,2,2"}, {2, "y2 c0"}, {3, "y0,2,4,6 c0,0,2,2"}, {4, "y4 c2"},
      {5, "y2,4,6,8 c0,2,4,6"}, {6, "y6 c2"}, {7, "y4,6,8,10 c0,2,4,6"}, {8, "y8 c4"},
      {9, "y6,8,10,12 c2,4,6,6"}, {10, "y10 c4"}, {11, "y8,10,12,14 c2,4,6,6"}, {12, "y12 c6"},
      {13, "y10,12,14,14 c4,6,6,6"}, {14, "y14 c6"}, {15, "y12,14,14,14 c4,6,6,6"}}},
    {"field_interpolation_bottom_h16",
     Rows420FieldInterpolation,
     16,
     1,
     {0, 1, 2, 3, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14},
     {{0, "y0 c0"}, {1, "y1 c1"}, {2, "y1,1,3,3 c1,1,1,1"}, {3, "y3 c1"}, {4, "y1,3,5,7 c1,1,3,3"}, {5, "y5 c3"},
      {6, "y3,5,7,9 c1,1,3,3"}, {8, "y5,7,9,11 c1,3,5,7"}, {12, "y9,11,13,15 c3,5,7,7"},
      {14, "y11,13,15,15 c3,5,7,7"}, {15, "y15 c7"}}},
    {"field_interpolation_top_h20", Rows420FieldInterpolation, 20, 0, Range(0, 20),
     {{17, "y14,16,18,18 c6,8,8,8"}, {19, "y16,18,18,18 c6,8,8,8"}, {18, "y18 c8"}}},
    {"field_interpolation_bottom_h20",
     Rows420FieldInterpolation,
     20,
     1,
     {0, 1, 2, 3, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 17, 16, 19, 18},
     {{0, "y0 c0"}, {16, "y13,15,17,19 c5,7,9,9"}, {18, "y15,17,19,19 c5,7,9,9"}, {19, "y19 c9"}}},
    {"field_interpolation_h18_leaves_rows_16_and_17", Rows420FieldInterpolation, 18, 0, Range(0, 16),
     {{15, "y12,14,14,14 c4,6,6,6"}}},
    {"field_interpolation_h8_opening_rows_only", Rows420FieldInterpolation, 8, 1, {0, 1, 2, 3, 5, 4, 7, 6},
     {{4, "y1,3,5,7 c1,1,3,3"}, {6, "y3,5,7,7 c1,1,3,3"}}},
    {"field_interpolation_h7_converts_progressively", Rows420FieldInterpolation, 7, 0, Range(0, 6),
     {{5, "y5 c2"}}},
    {"field_interpolation_422_h15_writes_14_rows", Rows422FieldInterpolation, 15, 0, Range(0, 14),
     {{1, "y0,0,2,2 c0,0,2,2"}, {12, "y12 c12"}, {13, "y10,12,12,12 c10,12,12,12"}}},
    {"field_interpolation_422_bottom_h8", Rows422FieldInterpolation, 8, 1, {0, 1, 2, 3, 5, 4, 7, 6},
     {{0, "y0 c0"}, {2, "y1,1,3,3 c1,1,3,3"}, {6, "y3,5,7,7 c3,5,7,7"}}},
    {"field_interpolation_422_h5_converts_progressively", Rows422FieldInterpolation, 5, 0, Range(0, 5),
     {{4, "y4 c4"}}},
    {"chroma_upsample_h12",
     Rows420ChromaUpsample,
     12,
     0,
     Range(0, 12),
     {{0, "c0,0,0,0,1,2 F"}, {1, "c3,2,1,0,0,0 F"}, {2, "c0,0,0,1,2,3 F"}, {3, "c4,3,2,1,0,0 F"},
      {6, "c0,1,2,3,4,5 F"}, {10, "c2,3,4,5,5,5 F"}, {11, "c5,5,5,5,4,3 F"}}},
    {"chroma_upsample_h13_leaves_the_odd_row", Rows420ChromaUpsample, 13, 0, Range(0, 12),
     {{11, "c5,5,5,5,4,3 F"}}},
    {"chroma_upsample_h2_one_chroma_row", Rows420ChromaUpsample, 2, 0, Range(0, 2),
     {{0, "c0,0,0,0,0,0 F"}, {1, "c0,0,0,0,0,0 F"}}},
    {"chroma_upsample_interlaced_h16",
     Rows420ChromaUpsampleInterlaced,
     16,
     0,
     Range(0, 16),
     {{0, "c0,0,0,0,2,4 A"}, {1, "c5,3,1,1,1,1 B"}, {2, "c0,0,0,2,4,6 B"}, {3, "c7,5,3,1,1,1 A"},
      {14, "c2,4,6,6,6,6 B"}, {15, "c7,7,7,7,5,3 A"}}},
    // Seven chroma rows: the top field ends at row 6, the bottom one at 5.
    {"chroma_upsample_interlaced_h14_keeps_taps_in_their_field",
     Rows420ChromaUpsampleInterlaced,
     14,
     0,
     Range(0, 12),
     {{8, "c0,0,2,4,6,6 A"}, {10, "c0,2,4,6,6,6 B"}, {11, "c5,5,5,5,3,1 A"}}},
    {"chroma_upsample_interlaced_h3_converts_progressively", Rows420ChromaUpsampleInterlaced, 3, 0, Range(0, 2),
     {{1, "y1 c0"}}},
};

class DeinterlaceWalks : public testing::TestWithParam<WalkCase> {};

TEST_P(DeinterlaceWalks, KernelGetsTheseRowsInThisOrder) {
  const WalkCase& c = GetParam();
  const Walk w = WalkOf(c.driver, c.height, c.keptField);
  EXPECT_EQ(w.order, c.order);
  for (const auto& [row, text] : c.calls) {
    const auto it = w.calls.find(row);
    // This must stop the test, since the next line dereferences the iterator.
    ASSERT_NE(it, w.calls.end()) << "row " << row << " not written";
    EXPECT_EQ(it->second, text) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DeinterlaceWalks, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

// Planar drivers: per destination row of each plane, "=r" for a copy of
// source row r, "a r,s" for an average, "i r,s,t,u" for the four-tap
// filter, "-" for untouched.
struct PlanarWalk {
  // Each list has kRows entries, indexed by destination row. A "?" marks a row whose bytes are not
  // all alike and which no recorded call explains.
  std::vector<std::string> luma, u, v;
};

// Copies leave no recorded call, so they are recognised by the row number in the copied bytes;
// averages and four-tap rows are read from the recorded calls.
PlanarWalk PlanarWalkOf(RowDriver driver, int height, int keptField) {
  static const ColorConvKernels fakes = RecordingKernels();
  const int width = 32;
  // The luma width fills the whole stride, while the chroma rows are half as wide and leave 16
  // bytes at the end of each row for the overrun check.
  const int stride = kStride * 2;
  colorconv_test::RowNumberedPlanes planes(stride, kRows);
  auto &y = planes.y, &u = planes.u, &v = planes.v, &dy = planes.dy, &du = planes.du, &dv = planes.dv;
  ColorConvertJob job = planes.Job(width, height);
  job.keptField = keptField;
  DriverKernels k;
  k.planeRowAvg2 = fakes.planeRowAvg2[0];
  k.planeRowInterp4 = fakes.planeRowInterp4[0];
  RecordedCalls().clear();
  driver(job, k);
  PlanarWalk w;
  // Source row r holds base + r, with bases 0, 100 and 200 for the three planes. The highest
  // value, 200 + 23 = 223, stays below the 0xEE fill (238), so a copied row cannot pass for an
  // untouched one; raising kRows past 38 would break that.
  auto describe = [&](const std::vector<uint8_t>& plane, int base, int length, std::vector<std::string>& out) {
    for (int r = 0; r < kRows; ++r) {
      const uint8_t first = plane[r * stride];
      bool same = true;
      for (int x = 0; x < length; ++x) same = same && plane[r * stride + x] == first;
      for (int x = length; x < stride; ++x) EXPECT_EQ(plane[r * stride + x], 0xEE) << "written past the row";
      out.push_back(!same ? "?" : first == 0xEE ? "-" : "=" + std::to_string(first - base));
    }
  };
  // This has to come before the loop over the calls: it appends the kRows entries that the loop
  // then overwrites by index.
  describe(dy, 0, width, w.luma), describe(du, 100, width / 2, w.u), describe(dv, 200, width / 2, w.v);
  for (const KernelCall& c : RecordedCalls()) {
    struct Target {
      std::vector<uint8_t>* dst;
      const uint8_t* src;
      std::vector<std::string>* out;
    };
    for (Target t : {Target{&dy, y.data(), &w.luma}, Target{&du, u.data(), &w.u}, Target{&dv, v.data(), &w.v}}) {
      // A call belongs to the plane whose buffer contains its destination pointer; the other two
      // are skipped.
      if (c.dst < t.dst->data() || c.dst >= t.dst->data() + t.dst->size()) continue;
      std::string rows;
      for (const uint8_t* r : c.ys) rows += (rows.empty() ? "" : ",") + std::to_string((r - t.src) / stride);
      (*t.out)[static_cast<size_t>((c.dst - t.dst->data()) / stride)] =
          (c.kind == KernelKind::PlaneAvg2 ? "a" : "i") + rows;
    }
  }
  return w;
}

// Padding to kRows makes a comparison also demand that the rows below the picture stay untouched.
std::vector<std::string> Untouched(std::vector<std::string> rows) {
  rows.resize(kRows, "-");
  return rows;
}

// Row 0 has no row above and is copied. Chroma rows are averaged with their direct neighbour in
// their own plane, unlike the packed 4:2:0 walk, where the chroma rows alternate between fields.
TEST(PlanarDeinterlace, VerticalFilterOfEightRowsAveragesEachRowWithTheOneAbove) {
  const PlanarWalk w = PlanarWalkOf(Planes420VerticalFilter, 8, 0);
  EXPECT_EQ(w.luma, Untouched({"=0", "a0,1", "a1,2", "a2,3", "a3,4", "a4,5", "a5,6", "a6,7"}));
  EXPECT_EQ(w.u, Untouched({"=0", "a0,1", "a1,2", "a2,3"}));
  EXPECT_EQ(w.v, w.u);
}

// One luma row has 1 / 2 = 0 chroma rows, so the chroma plane must keep its fill.
TEST(PlanarDeinterlace, VerticalFilterOfOneRowCopiesItAndNoChroma) {
  const PlanarWalk w = PlanarWalkOf(Planes420VerticalFilter, 1, 0);
  EXPECT_EQ(w.luma, Untouched({"=0"}));
  EXPECT_EQ(w.u, Untouched({}));
}

// An interpolated row d reads d-3, d-1, d+1 and d+3, held to the last kept row: row 13 wants 10,
// 12, 14, 16 and gets 14 twice. The opening row is a case of its own and reads 0,0,2,2, although
// row 4 exists. Chroma follows the same pattern within its 8 rows.
TEST(PlanarDeinterlace, FieldInterpolationKeepingTheTopFieldOfSixteenRows) {
  const PlanarWalk w = PlanarWalkOf(Planes420FieldInterpolation, 16, 0);
  EXPECT_EQ(w.luma, Untouched({"=0", "i0,0,2,2", "=2", "i0,2,4,6", "=4", "i2,4,6,8", "=6", "i4,6,8,10", "=8",
                               "i6,8,10,12", "=10", "i8,10,12,14", "=12", "i10,12,14,14", "=14", "i12,14,14,14"}));
  EXPECT_EQ(w.u, Untouched({"=0", "i0,0,2,2", "=2", "i0,2,4,6", "=4", "i2,4,6,6", "=6", "i4,6,6,6"}));
  EXPECT_EQ(w.v, w.u);
}

// Row 0 is not in the kept field, but no kept row lies above it, so it is copied as it stands.
// Interpolation starts at row 2 with 1,1,3,3.
TEST(PlanarDeinterlace, FieldInterpolationKeepingTheBottomFieldOfSixteenRows) {
  const PlanarWalk w = PlanarWalkOf(Planes420FieldInterpolation, 16, 1);
  EXPECT_EQ(w.luma, Untouched({"=0", "=1", "i1,1,3,3", "=3", "i1,3,5,7", "=5", "i3,5,7,9", "=7", "i5,7,9,11", "=9",
                               "i7,9,11,13", "=11", "i9,11,13,15", "=13", "i11,13,15,15", "=15"}));
  EXPECT_EQ(w.u, Untouched({"=0", "=1", "i1,1,3,3", "=3", "i1,3,5,7", "=5", "i3,5,7,7", "=7"}));
}

// Taps stop at the last kept row inside the walk, not inside the picture: luma row 5 reads
// 2,4,6,6, although row 8 exists and has the kept parity. The 9 / 2 = 4 chroma rows are covered in
// full.
TEST(PlanarDeinterlace, FieldInterpolationOfNineRowsLeavesTheOddRowsOfEachPlane) {
  const PlanarWalk w = PlanarWalkOf(Planes420FieldInterpolation, 9, 0);
  EXPECT_EQ(w.luma, Untouched({"=0", "i0,0,2,2", "=2", "i0,2,4,6", "=4", "i2,4,6,6", "=6", "i4,6,6,6"}));
  EXPECT_EQ(w.u, Untouched({"=0", "i0,0,2,2", "=2", "i0,2,2,2"}));
}

// Six rows are too few for the walk, which starts at eight, so both fields are copied whatever
// keptField says, along with the three chroma rows.
TEST(PlanarDeinterlace, FieldInterpolationOfSixRowsCopiesThePlanes) {
  const PlanarWalk w = PlanarWalkOf(Planes420FieldInterpolation, 6, 0);
  EXPECT_EQ(w.luma, Untouched({"=0", "=1", "=2", "=3", "=4", "=5"}));
  EXPECT_EQ(w.u, Untouched({"=0", "=1", "=2"}));
}

}  // namespace
