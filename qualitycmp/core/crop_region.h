#pragma once
// The crop rectangle of the comparison: typed corner texts into an ordered
// region clamped to the picture, and the crop texts a picture offset of the
// second source implies.

#include <string>

#include "metrics/common/quality_metric.h"

struct CropTexts {
  std::string x1 = "0", y1 = "0", x2 = "0", y2 = "0";
  bool operator==(const CropTexts&) const = default;
};

// The integer value of a crop text, 0 for text that is not a number.
int CropTextValue(const std::string& text);

// The region for crop mode 0 ("Not use": the whole picture), 1 ("Normal")
// or 2 ("Inverse"): corners ordered and clamped to [0, width] × [0, height],
// so no metric ever measures outside the picture.
MetricRegion CropRegion(int mode, const CropTexts& texts, int width, int height);

// The crop texts for an offset of `rows` and `columns` of a picture of
// width × height: the part both pictures still cover.
CropTexts OffsetCropTexts(int rows, int columns, int width, int height);

// Whether an offset can be applied: |rows| ≤ height/2, |columns| ≤ width/2.
bool OffsetInRange(int rows, int columns, int width, int height);
