/*
 * Computes the expected metric values the tests compare the plug-ins with, by visiting pixels,
 * windows or blocks one at a time. The difference metrics share one path: InWalk decides whether a
 * pixel counts, Sums adds up exact integers, and the metric functions divide or take logarithms at
 * the end. Ssim and Nqi build on the 8×8 window sums of SumsAt, while Vqm transforms whole blocks.
 * Region rules differ between the metrics, so PlaneRect and InWalk do not describe all of them.
 * Both pictures of a pair must have the same layout, because sizes are read from the first one.
 */
#include "metrics/tests/reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "metrics/kernels/vqm_block.h"

namespace metric_test::reference {

namespace {

struct Rect {
  int x1, y1, x2, y2;  // ordered, clamped, in plane units
};

// Corners are clamped in luma units and divided afterwards. With a divisor of 2, x corners 21 and
// 10 become 5 and 10. The users of the result treat x2 and y2 as exclusive.
Rect PlaneRect(const MetricRegion& r, const PlaneLayout& l, int p) {
  const int hd = p == 0 ? 1 : l.horzDivisor, vd = p == 0 ? 1 : l.vertDivisor;
  const int xa = std::clamp(r.x1, 0, l.lumaWidth), xb = std::clamp(r.x2, 0, l.lumaWidth);
  const int ya = std::clamp(r.y1, 0, l.lumaHeight), yb = std::clamp(r.y2, 0, l.lumaHeight);
  return {std::min(xa, xb) / hd, std::min(ya, yb) / vd, std::max(xa, xb) / hd, std::max(ya, yb) / vd};
}

// Rows are taken to be packed, with the plane width as the stride. There is no bounds check.
double Get(const Picture& p, int plane, int x, int y) { return p.Plane(plane)[y * p.Width(plane) + x]; }

}  // namespace

bool InWalk(const MetricRegion& r, const PlaneLayout& l, int p, int x, int y) {
  const Rect c = PlaneRect(r, l, p);
  switch (r.mode) {
    case 0: return true;
    case 1: {
      // The width is the divided corner distance, as the window set-up takes it.
      const int hd = p == 0 ? 1 : l.horzDivisor, vd = p == 0 ? 1 : l.vertDivisor;
      const int xa = std::clamp(r.x1, 0, l.lumaWidth), xb = std::clamp(r.x2, 0, l.lumaWidth);
      const int ya = std::clamp(r.y1, 0, l.lumaHeight), yb = std::clamp(r.y2, 0, l.lumaHeight);
      // The divided distance can be smaller than the distance between the divided corners. For x
      // corners 3 and 6 with a divisor of 2, c.x1 is 1 and the width is 3 / 2 = 1, so only column
      // 1 counts, although c.x2 is 3.
      return x >= c.x1 && x < c.x1 + std::abs(xa - xb) / hd && y >= c.y1 && y < c.y1 + std::abs(ya - yb) / vd;
    }
    // The outside mode cuts out the rectangle between the divided corners, so for corners 3 and 6
    // it skips columns 1 and 2. In chroma the two modes are therefore not exact complements.
    case 2: return !(x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2);
    default: return false;
  }
}

DiffSums Sums(const MetricRegion& r, const Picture& a, const Picture& b, int p) {
  DiffSums s;
  for (int y = 0; y < a.Height(p); ++y)
    for (int x = 0; x < a.Width(p); ++x) {
      if (!InWalk(r, a.layout, p, x, y)) continue;
      // The sign is b minus a, which Delta depends on. Samples are whole numbers, so the casts
      // lose nothing and the sums stay exact.
      const int64_t d = static_cast<int64_t>(Get(b, p, x, y)) - static_cast<int64_t>(Get(a, p, x, y));
      s.sse += d * d;
      s.sad += std::abs(d);
      s.signedSum += d;
      ++s.count;
    }
  return s;
}

Triple Psnr(const MetricRegion& r, const Picture& a, const Picture& b) {
  Triple t;
  for (int p = 0; p < 3; ++p) {
    const DiffSums s = Sums(r, a, b, p);
    // The test for zero error also covers an empty selection, where count is 0 as well. Otherwise
    // count / sse is 1 / MSE.
    t[p] = s.sse == 0 ? 100.0 : 10 * std::log10(65025.0 * s.count / s.sse);
  }
  return t;
}

// Planes weigh by their pixel count: in 4:2:0 luma has four times the pixels of one chroma plane,
// so its error counts for more.
double PsnrPooled(const MetricRegion& r, const Picture& a, const Picture& b) {
  int64_t sse = 0, count = 0;
  for (int p = 0; p < 3; ++p) {
    const DiffSums s = Sums(r, a, b, p);
    sse += s.sse;
    count += s.count;
  }
  return sse == 0 ? 100.0 : 10 * std::log10(65025.0 * count / sse);
}

namespace {

// Divides the sum that term picks by the squared pixel count. Four pixels that each differ by 2
// have an sse of 16 and give 16 / 16 = 1. The count becomes a double before it is squared, so the
// product cannot overflow an integer.
template <class Term>
Triple OverSquaredCount(const MetricRegion& r, const Picture& a, const Picture& b, Term term) {
  Triple t;
  for (int p = 0; p < 3; ++p) {
    const DiffSums s = Sums(r, a, b, p);
    t[p] = s.count ? static_cast<double>(term(s)) / (static_cast<double>(s.count) * s.count) : 0.0;
  }
  return t;
}

struct WindowSums {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
};

// The caller must make sure that x0 + 8 and y0 + 8 stay within the plane.
WindowSums SumsAt(const Picture& a, const Picture& b, int p, int x0, int y0) {
  WindowSums s;
  for (int y = y0; y < y0 + 8; ++y)
    for (int x = x0; x < x0 + 8; ++x) {
      const double va = Get(a, p, x, y), vb = Get(b, p, x, y);
      s.sa += va, s.sb += vb, s.saa += va * va, s.sbb += vb * vb, s.sab += va * vb;
    }
  return s;
}

// Windows darker than 40 weigh nothing and those from 50 up weigh 1, with a linear ramp between:
// 45 gives 0.5.
double Weight(double l) { return l < 40 ? 0 : l < 50 ? (l - 40) * 0.1 : 1; }

}  // namespace

// Signed differences cancel, so this shows a brightness shift: positive when b is brighter than a.
Triple Delta(const MetricRegion& r, const Picture& a, const Picture& b) {
  return OverSquaredCount(r, a, b, [](const DiffSums& s) { return s.signedSum; });
}
Triple Mse(const MetricRegion& r, const Picture& a, const Picture& b) {
  return OverSquaredCount(r, a, b, [](const DiffSums& s) { return s.sse; });
}
Triple Msad(const MetricRegion& r, const Picture& a, const Picture& b) {
  return OverSquaredCount(r, a, b, [](const DiffSums& s) { return s.sad; });
}

Triple Ssim(const Picture& a, const Picture& b) {
  // The usual SSIM constants are scaled by 64² = 4096 because the formula below works on sums over
  // 64 pixels instead of means and variances.
  const double c1 = 0.01 * 255 * 0.01 * 255 * 4096, c2 = 0.03 * 255 * 0.03 * 255 * 4096;
  const int lw = a.layout.lumaWidth;
  // Holds window brightness for luma origins at even x and y. The luma plane has to be processed
  // first, since the chroma planes take their weights from here.
  std::vector<double> map(static_cast<size_t>(lw / 2) * (a.layout.lumaHeight / 2), 0.0);
  Triple t;
  for (int p = 0; p < 3; ++p) {
    double weighted = 0, weights = 0;
    for (int y = 0; y + 8 <= a.Height(p); ++y)
      for (int x = 0; x + 8 <= a.Width(p); ++x) {
        const WindowSums s = SumsAt(a, b, p, x, y);
        const double ssim = ((2 * s.sa * s.sb + c1) * (2 * (64 * s.sab - s.sa * s.sb) + c2)) /
                            ((s.sa * s.sa + s.sb * s.sb + c1) * (64 * (s.saa + s.sbb) - s.sa * s.sa - s.sb * s.sb + c2));
        double lum;
        if (p == 0) {
          lum = std::max(s.sa, s.sb) / 64;
          // Twice the sum is 128 times the window mean, so four entries added and divided by 512
          // give their average brightness.
          if (x % 2 == 0 && y % 2 == 0) map[(y / 2) * (lw / 2) + x / 2] = 2 * std::max(s.sa, s.sb);
        } else {
          const int w2 = lw / 2;
          // An 8×8 chroma window covers 16×16 luma pixels in 4:2:0. Entries 4 apart are luma
          // windows 8 apart, so these four tile that area.
          lum = (map[y * w2 + x] + map[y * w2 + x + 4] + map[(y + 4) * w2 + x] + map[(y + 4) * w2 + x + 4]) / 512;
        }
        weighted += Weight(lum) * ssim;
        weights += Weight(lum);
      }
    t[p] = weights != 0 ? weighted / weights : 1.0;
  }
  return t;
}

Triple Nqi(const MetricRegion& r, const Picture& a, const Picture& b) {
  Triple t;
  for (int p = 0; p < 3; ++p) {
    const Rect c = PlaneRect(r, a.layout, p);
    const int w = a.Width(p), h = a.Height(p);
    double sum = 0;
    int64_t count = 0;
    for (int y = 0; y + 8 <= h; ++y)
      for (int x = 0; x + 8 <= w; ++x) {
        bool visited;
        const int hd = p == 0 ? 1 : a.layout.horzDivisor, vd = p == 0 ? 1 : a.layout.vertDivisor;
        // The walk takes width minus 8 origins: a rectangle 64 wide gives 56 of them, and one of 8
        // or less gives none.
        const int nx = std::abs(std::clamp(r.x1, 0, a.layout.lumaWidth) - std::clamp(r.x2, 0, a.layout.lumaWidth)) / hd - 8;
        const int ny = std::abs(std::clamp(r.y1, 0, a.layout.lumaHeight) - std::clamp(r.y2, 0, a.layout.lumaHeight)) / vd - 8;
        if (r.mode == 1) visited = x >= c.x1 && x < c.x1 + nx && y >= c.y1 && y < c.y1 + ny;
        else if (r.mode == 0 || r.mode == 2) visited = x < w - 8 && y < h - 8;
        else visited = false;
        // Only the origin decides, so a window that starts outside the rectangle may still reach
        // into it.
        if (r.mode == 2 && x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2) visited = false;
        if (!visited) continue;
        const WindowSums s = SumsAt(a, b, p, x, y);
        const double ma = s.sa / 64, mb = s.sb / 64;
        const double va = (s.saa - s.sa * s.sa / 64) / 63, vb = (s.sbb - s.sb * s.sb / 64) / 63;
        const double cov = (s.sab - s.sa * s.sb / 64) / 63;
        const double d = (ma * ma + mb * mb) * (va + vb);
        // The denominator vanishes when both windows are flat or both are black. Such a window
        // counts as a perfect match instead of dividing by zero.
        sum += std::abs(d) < 1e-9 ? 1.0 : 4 * ma * mb * cov / d;
        ++count;
      }
    t[p] = count ? sum / count : 1.0;
  }
  return t;
}

Triple Vqm(const MetricRegion& r, const Picture& a, const Picture& b) {
  Triple t;
  for (int p = 0; p < 3; ++p) {
    const int w = a.Width(p), h = a.Height(p);
    // The divisors come from the plane sizes, so no plane may have zero width or height.
    const int hd = p == 0 ? 1 : a.layout.lumaWidth / w, vd = p == 0 ? 1 : a.layout.lumaHeight / h;
    const int x1 = std::min(r.x1, r.x2) / hd, x2 = std::max(r.x1, r.x2) / hd;
    const int y1 = std::min(r.y1, r.y2) / vd, y2 = std::max(r.y1, r.y2) / vd;
    double sum = 0, max = 0;
    int blocks = 0;
    for (int y = 0; y + 8 <= h; y += 8)
      for (int x = 0; x + 8 <= w; x += 8) {
        // Corners are not clamped here and both ends are inclusive, unlike in InWalk. Only the
        // block origin is tested.
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        if ((r.mode == 1 && !inside) || (r.mode == 2 && inside) || r.mode > 2) continue;
        double weighted[2][64];
        const Picture* pics[2] = {&a, &b};
        for (int k = 0; k < 2; ++k) {
          int16_t block[64];
          VqmLoadBlock(block, pics[k]->Plane(p) + y * w + x, w);
          VqmForwardDct8x8(block);
          // A zero DC coefficient would make the scale factor below divide by zero.
          const double dc = block[0] != 0 ? block[0] : 0.001;
          // Scales the block so that its DC term becomes (dc / 1024)^0.65; a DC of 1024 gives a
          // factor of 1 / 1024.
          const double c = std::pow(dc / 1024, 0.65) / dc;
          for (int i = 0; i < 64; ++i) weighted[k][i] = c * block[i] / VqmWeightMatrix[i];
        }
        for (int i = 0; i < 64; ++i) {
          const double e = std::abs(weighted[0][i] - weighted[1][i]);
          sum += e;
          max = std::max(max, e);
        }
        ++blocks;
      }
    // Combines the mean and the largest coefficient difference. One block with a single difference
    // of 0.064 gives (1 + 0.32) × 10 = 13.2.
    t[p] = blocks ? (sum * 1000 / (64.0 * blocks) + max * 5) * 10 : 0.0;
  }
  return t;
}

}  // namespace metric_test::reference
