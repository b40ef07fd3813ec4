/*
 * Turns typed corners into a metric region and a picture offset into corner texts; corners outside
 * the picture are brought inside instead of reported.
 */
#include "qualitycmp/core/crop_region.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

int CropTextValue(const std::string& text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && *begin == ' ') ++begin;
  if (begin < end && *begin == '+') ++begin;
  int value = 0;
  // Parsing stops at the first non-digit, so "12px" gives 12; a number too large for int gives 0.
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() ? value : 0;
}

MetricRegion CropRegion(int mode, const CropTexts& texts, int width, int height) {
  if (mode != MetricRegion::kInside && mode != MetricRegion::kOutside) return {MetricRegion::kWhole, 0, 0, width, height};
  int x1 = CropTextValue(texts.x1), y1 = CropTextValue(texts.y1);
  int x2 = CropTextValue(texts.x2), y2 = CropTextValue(texts.y2);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // Clamping after the swap keeps the order; std::clamp needs width and height not negative.
  x1 = std::clamp(x1, 0, width), x2 = std::clamp(x2, 0, width);
  y1 = std::clamp(y1, 0, height), y2 = std::clamp(y2, 0, height);
  return {mode, x1, y1, x2, y2};
}

CropTexts OffsetCropTexts(int rows, int columns, int width, int height) {
  CropTexts t;
  // For 720 × 576, rows 4 and columns 6 give x1 7, x2 719, y1 1, y2 571.
  t.x1 = std::to_string(std::max(columns + 1, 0));
  t.x2 = std::to_string(width - std::max(-columns, 0) - 1);
  t.y1 = std::to_string(std::max(-rows, 0) + 1);
  t.y2 = std::to_string(height - std::max(rows, 0) - 1);
  return t;
}

bool OffsetInRange(int rows, int columns, int width, int height) {
  return std::abs(static_cast<long>(rows)) <= height / 2 && std::abs(static_cast<long>(columns)) <= width / 2;
}
