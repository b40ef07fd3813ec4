#include "metrics/ssim/ssim_plane.h"

#include <algorithm>

#include "rawplayer/metrickernels/window_sums.h"

namespace {

constexpr float kC1 = 26634.24f;   // (0.01·255)²·64²
constexpr float kC2 = 239708.16f;  // (0.03·255)²·64²
constexpr int kLanes = 8;          // partial sums per row, so the loop vectorises

struct Totals {
  double weighted = 0;  // Σ weight·ssim
  double weight = 0;    // Σ weight
};

// Adds one row of windows; lum[i]·lumScale is the window's mean luminance.
void AddRow(const WindowSumRows& rows, const int32_t* lum, float lumScale, Totals& totals) {
  const int n = rows.Windows();
  const int32_t *sa = rows.Sa(), *sb = rows.Sb(), *saa = rows.Saa(), *sbb = rows.Sbb(), *sab = rows.Sab();
  float weighted[kLanes] = {}, weight[kLanes] = {};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int j = 0; j < kLanes; ++j) {
      const float w = SsimWeight(static_cast<float>(lum[i + j]) * lumScale);
      weighted[j] += w * SsimFromSums(sa[i + j], sb[i + j], saa[i + j], sbb[i + j], sab[i + j]);
      weight[j] += w;
    }
  for (int j = 0; i < n; ++i, ++j) {
    const float w = SsimWeight(static_cast<float>(lum[i]) * lumScale);
    weighted[j] += w * SsimFromSums(sa[i], sb[i], saa[i], sbb[i], sab[i]);
    weight[j] += w;
  }
  for (int j = 0; j < kLanes; ++j) {
    totals.weighted += weighted[j];
    totals.weight += weight[j];
  }
}

double Value(const Totals& t) { return t.weight != 0 ? t.weighted / t.weight : 1.0; }

}  // namespace

float SsimFromSums(int32_t sa, int32_t sb, int32_t saa, int32_t sbb, int32_t sab) {
  // Every integer term stays below 2³¹ for 8-bit samples.
  const int32_t sasb = sa * sb, sa2 = sa * sa, sb2 = sb * sb;
  const float num = (static_cast<float>(2 * sasb) + kC1) * (static_cast<float>(2 * (64 * sab - sasb)) + kC2);
  const float den = (static_cast<float>(sa2 + sb2) + kC1) * (static_cast<float>(64 * (saa + sbb) - sa2 - sb2) + kC2);
  return num / den;
}

float SsimWeight(float luminance) {
  if (luminance < 40.0f) return 0.0f;
  if (luminance < 50.0f) return (luminance - 40.0f) * 0.1f;
  return 1.0f;
}

double SsimLumaPlane(const uint8_t* a, const uint8_t* b, int width, int height, SsimLumaMap& map) {
  map = {};
  if (width < 8 || height < 8) return 1.0;
  map.stride = width / 2;
  map.entries.assign(static_cast<size_t>(map.stride) * (height / 2), 0);
  WindowSumRows rows(a, b, width, width, height);
  std::vector<int32_t> lum(static_cast<size_t>(rows.Windows()));
  Totals totals;
  while (rows.Next()) {
    const int n = rows.Windows();
    const int32_t *sa = rows.Sa(), *sb = rows.Sb();
    for (int i = 0; i < n; ++i) lum[i] = std::max(sa[i], sb[i]);
    AddRow(rows, lum.data(), 1.0f / 64.0f, totals);
    if (rows.Row() % 2 == 0) {
      int32_t* out = map.entries.data() + static_cast<size_t>(rows.Row() / 2) * map.stride;
      for (int i = 0; i < n; i += 2) out[i / 2] = 2 * lum[i];
      map.lastRow = rows.Row() / 2;
      map.lastColumn = (n - 1) / 2;
    }
  }
  return Value(totals);
}

double SsimChromaPlane(const uint8_t* a, const uint8_t* b, int width, int height, int hd, int vd,
                       const SsimLumaMap& map) {
  if (width < 8 || height < 8) return 1.0;
  WindowSumRows rows(a, b, width, width, height);
  const int n = rows.Windows();
  // The luma windows at the corners of the area a chroma window covers
  // (four of them for 4:2:0), clamped to the map: other layouts, such as
  // 4:2:2, reach rows and columns the map does not hold.
  auto mapColumn = [&](int lumaX) { return std::clamp(lumaX / 2, 0, map.lastColumn); };
  auto mapRow = [&](int lumaY) { return std::clamp(lumaY / 2, 0, map.lastRow); };
  std::vector<int> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  for (int i = 0; i < n && map.lastRow >= 0; ++i) {
    left[i] = mapColumn(i * hd);
    right[i] = mapColumn(i * hd + 8 * hd - 8);
  }
  std::vector<int32_t> lum(static_cast<size_t>(n), 0);
  Totals totals;
  while (rows.Next()) {
    if (map.lastRow >= 0) {
      const int y = rows.Row();
      const int32_t* top = map.entries.data() + static_cast<size_t>(mapRow(y * vd)) * map.stride;
      const int32_t* bottom = map.entries.data() + static_cast<size_t>(mapRow(y * vd + 8 * vd - 8)) * map.stride;
      for (int i = 0; i < n; ++i) lum[i] = top[left[i]] + top[right[i]] + bottom[left[i]] + bottom[right[i]];
    }
    AddRow(rows, lum.data(), 1.0f / 512.0f, totals);
  }
  return Value(totals);
}
