/*
 * Measures a source frame against its reference with the metrics the mode selects, and keeps
 * current and running values. ProcessFrame hands the frame counter to each Calc as n, combines the
 * planes, logs the row if recording, and only then advances the counter. The averages are built
 * from n and the stored history, so the counter and the metrics have to be reset together, as
 * ResetAll does.
 */
#include "rawplayer/model/statistics.h"

#include <cmath>

#include "metrics/common/diff_kernels.h"
#include "metrics/common/plane_sums.h"
#include "metrics/kernels/quality_planes.h"

namespace {

constexpr double kPeakSquared = 65025.0;  // 255²

// No error would divide by zero, so equal planes, and also an empty window, read 99.99. With 100
// samples and a squared error of 100 the result is 10 * log10(65025), about 48.13.
double PsnrOf(double sse, double count) {
  if (sse == 0 || count <= 0) return kEqualPlanesPsnr;
  return 10.0 * std::log10(count * kPeakSquared / sse);
}

}  // namespace

// Reads the plane values, so it has to run after Calc has stored them.
void CStatMetric::UpdateYuv() {
  constexpr float kThird = 0.33333334f;
  values.curYuv = (values.curY + values.curU + values.curV) * kThird;
  values.avgYuv = (values.avgY + values.avgU + values.avgV) * kThird;
}

// Needs no stored sum: with n = 3, an average of 40 and a current value of 44, the new average is
// (3 * 40 + 44) / 4 = 41. At n = 0 the old average is ignored.
void CStatMetric::AverageCurrent(int n) {
  if (n == 0) {
    values.avgY = values.curY, values.avgU = values.curU, values.avgV = values.curV;
    return;
  }
  const float k = static_cast<float>(n);
  values.avgY = (k * values.avgY + values.curY) / (k + 1);
  values.avgU = (k * values.avgU + values.curU) / (k + 1);
  values.avgV = (k * values.avgV + values.curV) / (k + 1);
}

// The base class clears only the values; sums_ left over would leak into the next averages.
void CStatPsnr::Reset() {
  CStatMetric::Reset();
  sums_[0] = sums_[1] = sums_[2] = 0;
}

void CStatPsnr::Calc(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB,
                     const PlaneLayout& layout, int n) {
  const auto sumSquares = GetDiffKernels().sumSquares;
  const PlaneWindow luma = SetupPlaneWindow(region, layout, true);
  const PlaneWindow chroma = SetupPlaneWindow(region, layout, false);
  const PlaneSum<uint64_t> planes[3] = {
      SumOverWindow(luma, frameA, frameB, sumSquares),
      SumOverWindow(chroma, frameA + layout.chromaOffset, frameB + layout.chromaOffset, sumSquares),
      SumOverWindow(chroma, frameA + layout.SecondChromaOffset(), frameB + layout.SecondChromaOffset(),
                    sumSquares)};
  float* current[3] = {&values.curY, &values.curU, &values.curV};
  float* average[3] = {&values.avgY, &values.avgU, &values.avgV};
  for (int p = 0; p < 3; ++p) {
    const double sse = static_cast<double>(planes[p].sum), count = static_cast<double>(planes[p].count);
    *current[p] = static_cast<float>(PsnrOf(sse, count));
    // The overall type multiplies this frame's count by n + 1, so the window must keep its size
    // between resets. Squared errors of 100 and 300 over 100 samples each give PsnrOf(400, 200),
    // about 45.12. sums_ holds a different quantity for each type, so its history fits only the
    // type that built it.
    if (psnrType == kPsnrOverall) {
      // One PSNR of all squared errors measured so far.
      sums_[p] += sse;
      *average[p] = static_cast<float>(PsnrOf(sums_[p], count * (n + 1)));
    } else {
      // Averages the decibel values themselves: frames of 30 and 40 give 35.
      sums_[p] += PsnrOf(sse, count);
      *average[p] = static_cast<float>(sums_[p] / (n + 1));
    }
  }
}

void CStatNqi::Calc(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB,
                    const PlaneLayout& layout, int n) {
  const PlaneValues v = NqiPlanes(region, frameA, frameB, layout);
  values.curY = v.y, values.curU = v.u, values.curV = v.v;
  AverageCurrent(n);
}

void CStatVqm::Calc(const MetricRegion&, const uint8_t* frameA, const uint8_t* frameB, const PlaneLayout& layout,
                    int n) {
  values.curY = static_cast<float>(VqmPlane(frameA, frameB, layout.lumaWidth, layout.lumaHeight));
  const int64_t c1 = layout.chromaOffset, c2 = layout.SecondChromaOffset();
  values.curU = static_cast<float>(VqmPlane(frameA + c1, frameB + c1, layout.chromaWidth, layout.chromaHeight));
  values.curV = static_cast<float>(VqmPlane(frameA + c2, frameB + c2, layout.chromaWidth, layout.chromaHeight));
  AverageCurrent(n);
}

void CStatistics::SetMode(int mode) {
  mode_ = mode;
  ResetAll();
}

void CStatistics::ResetAll() {
  psnr.Reset();
  nqi.Reset();
  vqm.Reset();
  counter_ = 0;
}

const StatValues* CStatistics::Values(int metric) const {
  switch (metric) {
    case kStatPsnr: return &psnr.values;
    case kStatNqi: return &nqi.values;
    case kStatVqm: return &vqm.values;
    default: return nullptr;
  }
}

void CStatistics::ProcessFrame(const uint8_t* frameA, const uint8_t* frameB, const PlaneLayout& layout,
                               int frameNumber) {
  if (mode_ < kStatPsnr || mode_ > kStatAll) return;
  // The order must follow the metric numbers 1 to 3, because the loop indexes with m - 1.
  CStatMetric* metrics[3] = {&psnr, &nqi, &vqm};
  for (int m = kStatPsnr; m <= kStatVqm; ++m) {
    if (mode_ != m && mode_ != kStatAll) continue;
    metrics[m - 1]->Calc(region, frameA, frameB, layout, counter_);
    metrics[m - 1]->UpdateYuv();
  }
  // The result is ignored, so a log that cannot be opened does not stop the measuring.
  if (recording) AppendRow(frameNumber);
  ++counter_;
}
