// Field-interpolation deinterlacing: the rows of one field are kept and
// every row of the other is rebuilt from four rows of the kept field, so
// the output shows one moment in time at full height.

#include <algorithm>
#include <array>

#include "mpeg4dec/colorconv/driver_rows.h"
#include "mpeg4dec/colorconv/drivers.h"

namespace {

using namespace driver_rows;
using Window = std::array<int, 4>;

// Below this height the fixed opening rows of the walk would leave the
// picture; such pictures are converted progressively.
constexpr int kMinHeight = 8;

// The walk over a region of `rows` rows (even) keeping field p: kept(y) for
// the rows taken as they are (those of field p, and row 0 when the bottom
// field is kept, as it has no kept row above), rebuilt(r, window) for the
// others, with the four kept rows around r, none below the last kept row.
// From row 4 on, a bottom-field walk produces each rebuilt row after the
// kept row below it.
template <typename Kept, typename Rebuilt>
void WalkFields(int rows, int p, Kept&& kept, Rebuilt&& rebuilt) {
  const int lastKept = rows - 2 + p;
  auto visit = [&](int r) {
    if (r % 2 == p || r == 0) return kept(r);
    const Window w = r == 1 + p ? Window{r - 1, r - 1, r + 1, r + 1} : Window{r - 3, r - 1, r + 1, r + 3};
    rebuilt(r, Window{std::min(w[0], lastKept), std::min(w[1], lastKept), std::min(w[2], lastKept),
                      std::min(w[3], lastKept)});
  };
  const int opening = std::min(rows, 4);
  for (int r = 0; r < opening; ++r) visit(r);
  for (int r = 4; r + 1 < rows; r += 2) {
    if (p == 1) visit(r + 1), visit(r);
    else visit(r), visit(r + 1);
  }
}

// The chroma rows of rebuilt luma row r of a 4:2:0 picture with field-sited
// chroma and `rows` luma rows: four rows of the kept field's chroma, none
// beyond its last one.
Window ChromaWindow(int r, int p, int rows) {
  const int j = r / 4;
  Window w;
  if (p == 0) {
    w = j == 0 ? Window{0, 0, 2, 2} : Window{2 * j - 2, 2 * j, 2 * j + 2, 2 * j + 4};
  } else if (r == 2) {
    w = {1, 1, 1, 1};
  } else if (r < 8) {
    w = {1, 1, 3, 3};
  } else {
    w = {2 * j - 3, 2 * j - 1, 2 * j + 1, 2 * j + 3};
  }
  const int last = rows / 2 - 2 + p;
  for (int& c : w) c = std::min(c, last);
  return w;
}

void OneRow(const ColorConvertJob& job, const DriverKernels& k, int y, int c) {
  const YuvRowArgs args{LumaRow(job, y), URow(job, c), VRow(job, c), DstRow(job, y), job.width};
  k.yuvRow(&args);
}

void FourRows(const ColorConvertJob& job, const DriverKernels& k, int d, const Window& luma, const Window& chroma) {
  YuvRowInterp4Args args{};
  for (int i = 0; i < 4; ++i) {
    args.y[i] = LumaRow(job, luma[i]);
    args.u[i] = URow(job, chroma[i]);
    args.v[i] = VRow(job, chroma[i]);
  }
  args.dst = DstRow(job, d);
  args.width = job.width;
  k.yuvRowInterp4(&args);
}

int KeptField(const ColorConvertJob& job) { return job.keptField == 1 ? 1 : 0; }

}  // namespace

void Rows420FieldInterpolation(const ColorConvertJob& job, const DriverKernels& k) {
  if (job.height < kMinHeight) return Rows420Progressive(job, k);
  const int rows = 4 * (job.height / 4), p = KeptField(job);
  WalkFields(
      rows, p, [&](int y) { OneRow(job, k, y, FieldSitedChromaRow(y)); },
      [&](int r, const Window& w) { FourRows(job, k, r, w, ChromaWindow(r, p, rows)); });
}

void Rows422FieldInterpolation(const ColorConvertJob& job, const DriverKernels& k) {
  if (job.height < kMinHeight) return Rows422Progressive(job, k);
  WalkFields(
      2 * (job.height / 2), KeptField(job), [&](int y) { OneRow(job, k, y, y); },
      [&](int r, const Window& w) { FourRows(job, k, r, w, w); });
}

void Planes420FieldInterpolation(const ColorConvertJob& job, const DriverKernels& k) {
  if (job.height < kMinHeight) return Planes420Copy(job, k);
  auto interpolate = [&](const Plane& plane, int rows) {
    WalkFields(
        rows, KeptField(job), [&](int y) { plane.Copy(y, y); },
        [&](int r, const Window& w) {
          const PlaneRowInterp4Args args{{plane.Src(w[0]), plane.Src(w[1]), plane.Src(w[2]), plane.Src(w[3])},
                                         plane.Dst(r), plane.length};
          k.planeRowInterp4(&args);
        });
  };
  interpolate(LumaPlane(job), 2 * (job.height / 2));
  ForEachChromaPlane(job, [&](const Plane& plane) { interpolate(plane, 2 * (job.height / 4)); });
}
