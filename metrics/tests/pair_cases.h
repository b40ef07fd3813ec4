#pragma once
// The synthetic picture pairs every metric is checked on: each pattern in
// 4:2:0 and 4:2:2, over the whole picture and inside and outside a
// rectangle given with unordered corners.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metrics/tests/test_pictures.h"

namespace metric_test {

struct PairCase {
  Pattern pattern;
  int format;
  MetricRegion region;
  const char* regionName;
};

inline constexpr int kCaseWidth = 64;
inline constexpr int kCaseHeight = 48;

inline std::vector<PairCase> AllPairCases() {
  std::vector<PairCase> cases;
  const std::pair<MetricRegion, const char*> regions[] = {
      {{0, 0, 0, kCaseWidth, kCaseHeight}, "Whole"},
      {{1, 50, 40, 6, 4}, "Inside"},
      {{2, 52, 36, 10, 6}, "Outside"},
  };
  for (Pattern p : {Pattern::kFlat, Pattern::kRamp, Pattern::kCheckerboard, Pattern::kPlusTwo, Pattern::kRandom,
                    Pattern::kBrightness})
    for (int format : {PlaneLayout::kYv12, PlaneLayout::kYv16Alt})
      for (const auto& [region, name] : regions) cases.push_back({p, format, region, name});
  return cases;
}

inline std::string PairCaseName(const testing::TestParamInfo<PairCase>& info) {
  const PairCase& c = info.param;
  return PatternName(c.pattern) + (c.format == PlaneLayout::kYv12 ? "420" : "422") + c.regionName;
}

inline PicturePair MakeCasePair(const PairCase& c) {
  return MakePair(c.pattern, c.format, kCaseWidth, kCaseHeight, 20261212);
}

// Float results against the double reference: relative 1e-5, or absolute
// 1e-5 near zero.
inline void ExpectClose(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, std::max(1e-5, std::abs(expected) * 1e-5)) << what;
}

}  // namespace metric_test
