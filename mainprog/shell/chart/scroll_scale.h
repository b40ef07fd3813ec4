#pragma once
// The arithmetic of a scroll bar whose logical range may exceed what its
// thumb expresses well: a range above 32000 positions is shown as 0..32000
// with a one-position page, and positions are converted by the factor
// 32000 / maximum.

#include <cstdint>

struct ScrollRange {
  int32_t min = 0;
  int32_t max = 0;
  int32_t page = 0;
  int32_t pos = 0;
};

class ScrollScale {
 public:
  static constexpr int32_t kLargestPhysical = 32000;

  // The range the control gets for the logical `range`; sets the factor.
  ScrollRange SetRange(const ScrollRange& range);
  // Stores the logical position; returns the control's position.
  int32_t SetLogicalPos(int32_t pos);
  int32_t GetLogicalPos() const { return logical_; }
  int32_t ToLogicalPos(int32_t physical) const;
  // 0 while positions are not scaled.
  double Factor() const { return factor_; }

 private:
  int32_t logical_ = 0;
  double factor_ = 0;
};
