// The row-loop drivers: which source rows each destination row gets, in
// which order, and which rows stay untouched.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "mpeg4dec/colorconv/drivers.h"
#include "mpeg4dec/colorconv/tests/fake_kernels.h"
#include "mpeg4dec/colorconv/tests/row_numbered_planes.h"

namespace {

using colorconv_test::RecordedCalls;
using colorconv_test::RecordingKernels;

constexpr int kStride = 16, kRows = 16;

// Planes whose rows the recorded pointers are counted back into.
struct Planes {
  // Members are initialised in the order they are declared, so `y` exists before the others copy
  // it. Chroma planes get all 16 rows because the 4:2:2 drivers read a chroma row for each luma
  // row.
  std::vector<uint8_t> y = std::vector<uint8_t>(kStride * kRows), u = y, v = y, dst = y;
};

// (luma row, chroma row, destination row) of each kernel call, in order.
using RowCall = std::tuple<int, int, int>;

// Runs one driver with a kernel that records its pointers, then turns each pointer back into a row
// number by dividing its distance from the plane start by the stride. Destination rows are counted
// from job.dst in steps of dstStride, so a bottom-up pointer 32 bytes before job.dst is -32 / -16
// = row 2.
std::vector<RowCall> RowsOf(RowDriver driver, int height, bool bottomUp = false) {
  static const ColorConvKernels fakes = RecordingKernels();
  Planes p;
  ColorConvertJob job;
  job.srcY = p.y.data(), job.srcU = p.u.data(), job.srcV = p.v.data();
  job.width = 16, job.height = height;
  job.srcYStride = job.srcUStride = job.srcVStride = kStride;
  // A bottom-up job starts at the last row, byte 15 * 16 = 240, and steps back 16 bytes per row.
  job.dst = p.dst.data() + (bottomUp ? (kRows - 1) * kStride : 0);
  job.dstStride = bottomUp ? -kStride : kStride;
  DriverKernels k;
  k.yuvRow = fakes.yuvRow[0][4];
  // The record is shared between runs, so it is cleared right before the driver call; otherwise
  // the calls of an earlier case would be counted in.
  RecordedCalls().clear();
  driver(job, k);
  std::vector<RowCall> rows;
  for (const auto& c : RecordedCalls()) {
    // One chroma row number stands for both planes in the tuple, which is valid only while U and V
    // advance together.
    EXPECT_EQ(c.u - p.u.data(), c.v - p.v.data());
    rows.emplace_back(static_cast<int>((c.a - p.y.data()) / kStride), static_cast<int>((c.u - p.u.data()) / kStride),
                      static_cast<int>((c.dst - job.dst) / job.dstStride));
  }
  return rows;
}

struct DriverCase {
  const char* name;
  RowDriver driver;
  int height;
  std::vector<RowCall> rows;
};

// Interlaced rows go in groups of four: luma 0 and 2 take chroma row 0, luma 1 and 3 take row 1.
// Two rows left over (height 10) share the next chroma row. Of one or three left over (heights 9,
// 7, 11) only the first is written, with the chroma row before: height 9 has 9 / 2 = 4 chroma
// rows, so luma 8 takes row 3. Swapping keeps this order of source rows and exchanges the
// destination rows of each pair, such as 0 and 1.
const DriverCase kDriverCases[] = {
    {"progressive_h1_writes_nothing", Rows420Progressive, 1, {}},
    {"progressive_h7_leaves_last_row",
     Rows420Progressive,
     7,
     {{0, 0, 0}, {1, 0, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 4}, {5, 2, 5}}},
    {"interlaced_h8",
     Rows420Interlaced,
     8,
     {{0, 0, 0}, {2, 0, 2}, {1, 1, 1}, {3, 1, 3}, {4, 2, 4}, {6, 2, 6}, {5, 3, 5}, {7, 3, 7}}},
    {"interlaced_h9_last_row_takes_chroma_row_before",
     Rows420Interlaced,
     9,
     {{0, 0, 0}, {2, 0, 2}, {1, 1, 1}, {3, 1, 3}, {4, 2, 4}, {6, 2, 6}, {5, 3, 5}, {7, 3, 7}, {8, 3, 8}}},
    {"interlaced_h10",
     Rows420Interlaced,
     10,
     {{0, 0, 0}, {2, 0, 2}, {1, 1, 1}, {3, 1, 3}, {4, 2, 4}, {6, 2, 6}, {5, 3, 5}, {7, 3, 7}, {8, 4, 8}, {9, 4, 9}}},
    {"interlaced_h11_leaves_two_rows",
     Rows420Interlaced,
     11,
     {{0, 0, 0}, {2, 0, 2}, {1, 1, 1}, {3, 1, 3}, {4, 2, 4}, {6, 2, 6}, {5, 3, 5}, {7, 3, 7}, {8, 3, 8}}},
    {"interlaced_h7", Rows420Interlaced, 7, {{0, 0, 0}, {2, 0, 2}, {1, 1, 1}, {3, 1, 3}, {4, 1, 4}}},
    // No chroma row before the first: a picture of one or three rows takes
    // chroma row 0 instead of reading before the plane.
    {"interlaced_h1_reads_no_chroma_row_before_the_plane", Rows420Interlaced, 1, {{0, 0, 0}}},
    {"interlaced_h3_reads_no_chroma_row_before_the_plane", Rows420Interlaced, 3, {{0, 0, 0}}},
    {"swap_fields_h8",
     Rows420SwapFields,
     8,
     {{0, 0, 1}, {2, 0, 3}, {1, 1, 0}, {3, 1, 2}, {4, 2, 5}, {6, 2, 7}, {5, 3, 4}, {7, 3, 6}}},
    {"swap_fields_h10",
     Rows420SwapFields,
     10,
     {{0, 0, 1}, {2, 0, 3}, {1, 1, 0}, {3, 1, 2}, {4, 2, 5}, {6, 2, 7}, {5, 3, 4}, {7, 3, 6}, {8, 4, 9}, {9, 4, 8}}},
    {"swap_fields_h9_last_row_unswapped",
     Rows420SwapFields,
     9,
     {{0, 0, 1}, {2, 0, 3}, {1, 1, 0}, {3, 1, 2}, {4, 2, 5}, {6, 2, 7}, {5, 3, 4}, {7, 3, 6}, {8, 3, 8}}},
    {"swap_fields_h1_reads_no_chroma_row_before_the_plane", Rows420SwapFields, 1, {{0, 0, 0}}},
    {"swap_fields_h3_reads_no_chroma_row_before_the_plane", Rows420SwapFields, 3, {{0, 0, 0}}},
    {"rows422_h9_writes_every_row",
     Rows422Progressive,
     9,
     {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}}},
    {"rows422_swap_h9",
     Rows422SwapFields,
     9,
     {{0, 0, 1}, {1, 1, 0}, {2, 2, 3}, {3, 3, 2}, {4, 4, 5}, {5, 5, 4}, {6, 6, 7}, {7, 7, 6}}},
};

class DriverRows : public testing::TestWithParam<DriverCase> {};

TEST_P(DriverRows, KernelGetsTheseRowsInThisOrder) {
  EXPECT_EQ(RowsOf(GetParam().driver, GetParam().height), GetParam().rows);
}

// Bottom-up output walks the same rows; only dstStride turns them around.
TEST_P(DriverRows, BottomUpJobGetsTheSameRows) {
  EXPECT_EQ(RowsOf(GetParam().driver, GetParam().height, true), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Walks, DriverRows, testing::ValuesIn(kDriverCases),
                         [](const testing::TestParamInfo<DriverCase>& i) { return std::string(i.param.name); });

// Planar drivers, with every source row holding its own row number (luma)
// or 100 + it (U plane), 200 + it (V plane) in every byte; the destination
// planes start out as 0xEE.
struct PlanarResult {
  std::vector<std::vector<int>> luma, u, v;  // per destination row: its bytes' value, or -1 mixed
  std::vector<std::tuple<int, int, int>> averages;  // (row a, row b, destination row), U then V plane
};

// Source bytes are 0 to 15, 100 to 115 and 200 to 215, so a value tells both plane and row and
// cannot be mistaken for the fill 0xEE (238). The stride of 128 leaves room to the right of the
// picture, where a write past the row end shows up.
PlanarResult RunPlanar(RowDriver driver, int width, int height) {
  static const ColorConvKernels fakes = RecordingKernels();
  const int stride = kStride * 8;
  colorconv_test::RowNumberedPlanes planes(stride, kRows);
  const auto &u = planes.u, &v = planes.v, &dy = planes.dy, &du = planes.du, &dv = planes.dv;
  const ColorConvertJob job = planes.Job(width, height);
  DriverKernels k;
  k.planeRowAvg2 = fakes.planeRowAvg2[0];
  RecordedCalls().clear();
  driver(job, k);
  PlanarResult result;
  // Each destination row as the run lengths of its values.
  auto describe = [&](const std::vector<uint8_t>& plane) {
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < kRows; ++r) {
      std::vector<int> runs;  // value, count, value, count …
      for (int x = 0; x < stride; ++x) {
        const int b = plane[r * stride + x];
        // The last element is the count of the open run and the one before it its value. A new
        // value opens a pair with count 0, which the next line raises to 1: bytes 3, 3, 238 become
        // {3, 2, 238, 1}.
        if (runs.empty() || runs[runs.size() - 2] != b) runs.insert(runs.end(), {b, 0});
        ++runs.back();
      }
      rows.push_back(runs);
    }
    return rows;
  };
  result.luma = describe(dy), result.u = describe(du), result.v = describe(dv);
  for (const auto& c : RecordedCalls()) {
    // The destination pointer decides which plane the call served, and with it the base pointers
    // its row numbers are counted from.
    const bool inU = c.dst >= du.data() && c.dst < du.data() + du.size();
    const uint8_t* base = inU ? u.data() : v.data();
    const uint8_t* dbase = inU ? du.data() : dv.data();
    EXPECT_EQ(c.width, width / 2);
    result.averages.emplace_back(static_cast<int>((c.a - base) / stride), static_cast<int>((c.u - base) / stride),
                                 static_cast<int>((c.dst - dbase) / stride));
  }
  return result;
}

// Gives the run list describe() makes of a row with its first `width` bytes written: Copied(100,
// 33) is {100, 33, 238, 95}. `width` must be below the stride, because describe() never yields a
// run of length zero.
std::vector<int> Copied(int value, int width, int stride = kStride * 8) { return {value, width, 0xEE, stride - width}; }
std::vector<int> Untouched(int stride = kStride * 8) { return {0xEE, stride}; }

// A width of 66 halves to 33, so the chroma copy has an odd byte at its end. 7 / 2 gives three
// chroma rows, and the loop goes over all 16 rows to see that the rest keep their fill.
TEST(PlanarDrivers, CopyOfSevenRowsWritesSevenLumaAndThreeChromaRows) {
  const PlanarResult r = RunPlanar(Planes420Copy, 66, 7);
  for (int row = 0; row < kRows; ++row) {
    EXPECT_EQ(r.luma[row], row < 7 ? Copied(row, 66) : Untouched()) << row;
    EXPECT_EQ(r.u[row], row < 3 ? Copied(100 + row, 33) : Untouched()) << row;
    EXPECT_EQ(r.v[row], row < 3 ? Copied(200 + row, 33) : Untouched()) << row;
  }
}

TEST(PlanarDrivers, CopyOfOneRowWritesNoChromaRow) {
  const PlanarResult r = RunPlanar(Planes420Copy, 32, 1);
  EXPECT_EQ(r.luma[0], Copied(0, 32));
  EXPECT_EQ(r.luma[1], Untouched());
  EXPECT_EQ(r.u[0], Untouched());
  EXPECT_EQ(r.v[0], Untouched());
}

// Six luma rows make three pairs, but the 6 / 2 = 3 chroma rows make only one, so chroma row 2 has
// no partner to swap with.
TEST(PlanarDrivers, SwapFieldsOfSixRowsSwapsEachPairAndLeavesTheThirdChromaRow) {
  const PlanarResult r = RunPlanar(Planes420SwapFields, 32, 6);
  const int lumaFrom[] = {1, 0, 3, 2, 5, 4};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(r.luma[row], Copied(lumaFrom[row], 32)) << row;
  EXPECT_EQ(r.luma[6], Untouched());
  EXPECT_EQ(r.u[0], Copied(101, 16));
  EXPECT_EQ(r.u[1], Copied(100, 16));
  EXPECT_EQ(r.u[2], Untouched());
  EXPECT_EQ(r.v[0], Copied(201, 16));
  EXPECT_EQ(r.v[1], Copied(200, 16));
  EXPECT_EQ(r.v[2], Untouched());
}

// 4:2:2 has a chroma row for each luma row, so nine rows give four pairs and row 8 is left without
// a partner. The U plane must be finished before the V plane begins.
TEST(PlanarDrivers, Halving422OfNineRowsAveragesFourPairsPerPlane) {
  const PlanarResult r = RunPlanar(Planes422To420, 32, 9);
  for (int row = 0; row < 9; ++row) EXPECT_EQ(r.luma[row], Copied(row, 32)) << row;
  const std::vector<std::tuple<int, int, int>> pairs = {{0, 1, 0}, {2, 3, 1}, {4, 5, 2}, {6, 7, 3}};
  std::vector<std::tuple<int, int, int>> both = pairs;
  both.insert(both.end(), pairs.begin(), pairs.end());
  EXPECT_EQ(r.averages, both);
}

// Rows two apart belong to the same field, so each group of four source rows makes one output row
// per field: 0 and 2 go to row 0, 1 and 3 to row 1.
TEST(PlanarDrivers, Halving422WithinFieldsOfEightRowsAveragesRowsTwoApart) {
  const PlanarResult r = RunPlanar(Planes422To420Interlaced, 32, 8);
  const std::vector<std::tuple<int, int, int>> pairs = {{0, 2, 0}, {1, 3, 1}, {4, 6, 2}, {5, 7, 3}};
  std::vector<std::tuple<int, int, int>> both = pairs;
  both.insert(both.end(), pairs.begin(), pairs.end());
  EXPECT_EQ(r.averages, both);
}

// After the first group only source rows 4 and 5 are left. Their partners would be rows 6 and 7,
// beyond the picture, so no call is expected for output row 2.
TEST(PlanarDrivers, Halving422WithinFieldsOfSixRowsLeavesTheLastChromaRow) {
  const PlanarResult r = RunPlanar(Planes422To420Interlaced, 32, 6);
  const std::vector<std::tuple<int, int, int>> pairs = {{0, 2, 0}, {1, 3, 1}};
  std::vector<std::tuple<int, int, int>> both = pairs;
  both.insert(both.end(), pairs.begin(), pairs.end());
  EXPECT_EQ(r.averages, both);
}

}  // namespace
